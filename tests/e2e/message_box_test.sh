#!/usr/bin/env bash
# The start-up message box (no installation folder found): its "OK" button
# and the window manager's close both end it, and the program then ends.
source "$(dirname "$0")/lib.sh"
start_x

nomarker="$E2E_TMP/nomarker"
mkdir -p "$nomarker/bin" "$nomarker/elsewhere"
cp "$VEL_SHELL_E2E" "$nomarker/bin/vel"

for how in button close; do
  (cd "$nomarker/elsewhere" && PATH=/nonexistent exec ../bin/vel >"$E2E_TMP/out.txt" 2>&1) &
  pid=$!
  box=$(wait_window "^Velloma$") || fail "no message box ($how)"
  sleep 0.3
  if [ "$how" = button ]; then
    xdotool mousemove --window "$box" 50 250 click 1
  else
    x_retry "$X_SEND_CLOSE" "$box"
  fi
  wait_exit "$pid" 20
  [ "$code" != "timeout" ] || fail "closing by $how left the program waiting"
  [ "$code" != "0" ] || fail "closing by $how: the program went on as if nothing failed"
done
echo "PASS"
