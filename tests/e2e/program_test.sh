#!/usr/bin/env bash
# The real program under Xvfb: it starts in its installation folder, shows
# the sheet view with the desk around it, and quits through its dialog.
source "$(dirname "$0")/lib.sh"
start_x

install="$E2E_TMP/install"
mkdir -p "$install"
cp -r "$VEL_INSTALL_DIR/vel" "$VEL_INSTALL_DIR/magicvel40.txt" "$VEL_INSTALL_DIR/gfx" "$install/"

# The program ends at the tick after the answer; a pointer move makes one
# even when the key's own events were the last.
nudge() {
  for i in 1 2 3; do
    sleep 0.1
    xdotool mousemove --window "$1" $((300 + i)) 300 2>/dev/null || true
  done
}

run_vel() {
  (cd "$install" && exec ./vel "$@" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
  pid=$!
  win=$(wait_window "Velloma") || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "no window"; }
  sleep 0.5
  xdotool mousemove --window "$win" 400 300
  sleep 0.2
}

# --- the sheet view: paper in the middle, the desk around it once zoomed out
run_vel
xdotool key --window "$win" KP_9
sleep 0.3
xdotool mousemove --window "$win" 401 301
shot_until_differ "$win" "$E2E_TMP/view.png" 408 300 60 30 || true
[ -n "${VEL_E2E_KEEP:-}" ] && cp "$E2E_TMP/view.png" "$VEL_E2E_KEEP/"
[ "$(identify -format "%wx%h" "$E2E_TMP/view.png")" = "800x600" ] || fail "window size"
paper=$(pixel "$E2E_TMP/view.png" 408 300)
desk=$(pixel "$E2E_TMP/view.png" 60 30)
[ "$paper" != "$desk" ] || fail "no desk around the sheet ($paper)"
[ "$paper" = "255,255,255" ] || [ "$paper" != "0,0,0" ] || fail "paper is black"

# --- F12 asks, N keeps the program running, Y ends it with code 0
xdotool key --window "$win" F12
sleep 0.3
xdotool key --window "$win" n
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "ended after No"
xdotool key --window "$win" F12
sleep 0.3
xdotool key --window "$win" y
nudge "$win"
code=$(wait_exit "$pid" 20)
[ "$code" = "0" ] || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "F12 exit code $code"; }
[ "$(cat "$install/resolution.cfg")" = "800 600 720 576 0" ] || fail "resolution.cfg"
grep -q "init debug 9" "$E2E_TMP/out.txt" || fail "init did not finish"
[ -d "$install/Scratch/anims" ] || fail "Scratch project"

# --- Alt+F4 too
run_vel
xdotool key --window "$win" alt+F4
sleep 0.3
xdotool key --window "$win" y
nudge "$win"
code=$(wait_exit "$pid" 20)
[ "$code" = "0" ] || fail "Alt+F4 exit code $code"

# --- a missing picture ends start-up with -1
rm "$install/gfx/zoom.raw"
set +e
(cd "$install" && ./vel >"$E2E_TMP/out.txt" 2>&1)
code=$?
set -e
[ "$code" = "255" ] || fail "missing picture exit $code"
grep -q "debug test 2a" "$E2E_TMP/out.txt" || fail "init failure line"

echo "program: all checks passed"
