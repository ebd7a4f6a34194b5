#!/usr/bin/env bash
# The real program under Xvfb: a line is drawn, C starts a lasso, a mouse
# drag draws the lasso round the line, and a click elsewhere lays a copy of
# the line there; the line itself stays where it was (C copies).
source "$(dirname "$0")/lib.sh"
start_x

start_program

# A line from (200, 300) to (300, 300).
xdotool mousemove --window "$win" 200 300
sleep 0.2
drag_right 200 300 300
settle 600 100
for i in $(seq 50); do
  import -window "$win" "$E2E_TMP/before.png" 2>/dev/null || true
  [ -s "$E2E_TMP/before.png" ] && dark_near "$E2E_TMP/before.png" 250 300 && break
  sleep 0.1
done
dark_near "$E2E_TMP/before.png" 250 300 || fail "the line was not drawn"
dark_near "$E2E_TMP/before.png" 500 450 && fail "ink at (500, 450) before the paste"

# C, then the lasso round the line, dragged with the mouse.
xdotool mousemove --window "$win" 180 270
sleep 0.2
xdotool key --window "$win" c
sleep 0.3
lasso_round_line
sleep 0.3

# A click at (500, 450) lays the copy with its centre there; then the
# pointer (and the preview under it) goes away from both places.
xdotool mousemove --window "$win" 500 450
sleep 0.3
xdotool click --window "$win" 1
sleep 0.3
xdotool mousemove --window "$win" 700 150
settle 700 150
# The icon of panel 2 under (700, 150) lights its frame (blue at (703, 140)
# instead of the cells' grey line): the click before the move has been
# taken, and the preview is no longer at (500, 450), where it looks like
# the copy.
shot_until "$win" "$E2E_TMP/after.png" 703 140 "60,89,218" || fail "the pointer's move to (700, 150) did not show"
for i in $(seq 50); do
  import -window "$win" "$E2E_TMP/after.png" 2>/dev/null || true
  [ -s "$E2E_TMP/after.png" ] && dark_near "$E2E_TMP/after.png" 500 450 && break
  sleep 0.1
done
[ -n "${VEL_E2E_KEEP:-}" ] && cp "$E2E_TMP/before.png" "$E2E_TMP/after.png" "$VEL_E2E_KEEP/"

for x in $(seq 460 10 540); do
  dark_near "$E2E_TMP/after.png" "$x" 450 || fail "no pasted ink at ($x, 450)"
done
for x in $(seq 210 15 290); do
  dark_near "$E2E_TMP/after.png" "$x" 300 || fail "the line left ($x, 300)"
done
# Beside the copy the sheet is as it was.
dark_near "$E2E_TMP/after.png" 500 400 && fail "ink above the copy"
dark_near "$E2E_TMP/after.png" 400 450 && fail "ink left of the copy"

quit_program

echo "move_cutout: all checks passed"
