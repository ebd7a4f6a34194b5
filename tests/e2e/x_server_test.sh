#!/usr/bin/env bash
# The program reaches an X server that comes up a moment after it starts,
# and without one it ends with an error instead of running with no window.
source "$(dirname "$0")/lib.sh"

lay_out_install

# A display number no server uses.
free_display() {
  local n
  for n in $(seq 200 299); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return 0; }
  done
  return 1
}
n=$(free_display) || fail "no free display number"
export DISPLAY=":$n"

# --- no server at all: an error and an exit, not a program no one can see
(cd "$install" && exec ./vel >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
pid=$!
wait_exit "$pid" 30
[ "$code" != "0" ] && [ "$code" != "timeout" ] || { cat "$E2E_TMP/err.txt"; fail "exit code $code without a server"; }

# --- the server starts a little after the program
(sleep 0.3 && exec Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null) &
XVFB_PID=$!
run_name="a server started late"
launch
quit_program
echo PASS
