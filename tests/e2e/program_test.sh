#!/usr/bin/env bash
# The real program under Xvfb: it starts in its installation folder, shows
# the sheet view with the desk around it, and quits through its dialog.
source "$(dirname "$0")/lib.sh"
start_x

lay_out_install

run_vel() {
  launch "$@"
  xdotool mousemove --window "$win" 400 300
  sleep 0.2
}

# --- the sheet view: paper in the middle, the desk around it once zoomed out
run_vel
xdotool key --window "$win" KP_9
sleep 0.3
xdotool mousemove --window "$win" 401 301
# Zoomed out, the desk's grey shows at (200, 300), left of the sheet, where
# the paper lay before the key; (60, 30) lies under panel 3's first icon at
# either zoom, so the desk is taken here.
shot_until "$win" "$E2E_TMP/view.png" 200 300 "144,144,150" || fail "KP_9 did not show the desk"
[ -n "${VEL_E2E_KEEP:-}" ] && cp "$E2E_TMP/view.png" "$VEL_E2E_KEEP/"
[ "$(identify -format "%wx%h" "$E2E_TMP/view.png")" = "800x600" ] || fail "window size"
paper=$(pixel "$E2E_TMP/view.png" 408 300)
desk=$(pixel "$E2E_TMP/view.png" 200 300)
[ "$paper" != "$desk" ] || fail "no desk around the sheet ($paper)"
[ "$paper" = "255,255,255" ] || [ "$paper" != "0,0,0" ] || fail "paper is black"

# --- F12 asks, N keeps the program running, Y ends it with code 0. N goes
# to the question once it shows, and the second F12 once N has closed it:
# the second question looks the same as the first.
before_question
xdotool key --window "$win" F12
until_question || fail "F12 did not ask"
xdotool key --window "$win" n
until_no_question || fail "the question stayed after No"
kill -0 "$pid" 2>/dev/null || fail "ended after No"
quit_program F12 F12
[ "$(cat "$install/resolution.cfg")" = "800 600 720 576 0" ] || fail "resolution.cfg"
grep -q "init debug 9" "$E2E_TMP/out.txt" || fail "init did not finish"
[ -d "$install/Scratch/anims" ] || fail "Scratch project"

# --- Alt+F4 too
run_vel
quit_program alt+F4 Alt+F4

# --- a missing picture ends start-up with -1: the window goes, and a message
# box names the picture and why
rm "$install/gfx/zoom.raw"
(cd "$install" && exec ./vel >"$E2E_TMP/out.txt" 2>&1) &
pid=$!
box=$(wait_window "^Velloma$") || { cat "$E2E_TMP/out.txt"; fail "no message box for the picture"; }
sleep 0.3
import -window "$box" "$E2E_TMP/box.png"
[ "$(identify -format "%wx%h" "$E2E_TMP/box.png")" = "445x280" ] || fail "message box size"
grep -q "The picture $install/gfx/zoom.raw cannot be used: Cannot open the file: No such file or directory" \
  "$E2E_TMP/out.txt" || fail "the picture's reason: $(cat "$E2E_TMP/out.txt")"
xdotool mousemove --window "$box" 50 250 click 1
wait_exit "$pid" 20
[ "$code" = "255" ] || fail "missing picture exit $code"
grep -q "debug test 2a" "$E2E_TMP/out.txt" || fail "init failure line"

echo "program: all checks passed"
