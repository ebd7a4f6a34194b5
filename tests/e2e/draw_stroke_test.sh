#!/usr/bin/env bash
# The real program under Xvfb: a drag of the mouse across the sheet leaves a
# dark line on the screen where it was drawn, and nothing anywhere else.
source "$(dirname "$0")/lib.sh"
start_x

start_program

# The function panels open at start lie over the sheet: F1 to F4 close
# them, so that the view shows nothing but the sheet.
for k in F1 F2 F3 F4; do
  xdotool key --window "$win" "$k"
  sleep 0.05
done

# The sheet fills the view at zoom 1: paper before anything is drawn.
xdotool mousemove --window "$win" 200 300
sleep 0.2
# (20, 200) is the X-strip's grey above the current frame's cell.
shot_until_differ "$win" "$E2E_TMP/before.png" 350 300 20 200 || true
paper=$(pixel "$E2E_TMP/before.png" 350 300)

# One stroke from (200, 300) to (500, 300), in small steps as a hand moves.
drag_right 200 500 300
# A rectangle reaches the screen a tick or two after it was drawn.
settle 600 100

# Dark (summed channels below half of white) somewhere in the rows at the
# pen's height, at every step along the path.
dark_near() {
  local v
  v=$(convert "$E2E_TMP/after.png" -crop "1x7+$1+297" +repage -colorspace Gray \
    -format "%[fx:int(255*minima)]" info:)
  [ "$v" -lt 128 ]
}
# Shots until the last place checked below, near the stroke's end, is dark:
# the program draws the stroke as the moves come in, and a shot with ink in
# its middle may show it only half drawn.
for i in $(seq 50); do
  import -window "$win" "$E2E_TMP/after.png" 2>/dev/null || true
  [ -s "$E2E_TMP/after.png" ] && dark_near 485 && break
  sleep 0.1
done
[ -n "${VEL_E2E_KEEP:-}" ] && cp "$E2E_TMP/before.png" "$E2E_TMP/after.png" "$VEL_E2E_KEEP/"

for x in $(seq 215 15 485); do
  dark_near "$x" || fail "no ink at ($x, 300)"
done

# Away from the path the sheet is paper as it was: above it, below it, and
# beyond both of its ends.
paper_only() {
  local v
  v=$(convert "$E2E_TMP/after.png" -crop "$1" +repage -unique-colors -format "%w" info:)
  [ "$v" = "1" ] || fail "more than paper in $1"
  [ "$(pixel "$E2E_TMP/after.png" "$2" "$3")" = "$paper" ] || fail "not paper at $2,$3"
}
paper_only 400x150+150+120 350 200
paper_only 400x150+150+320 350 400
paper_only 100x40+80+280 100 300
paper_only 100x40+520+280 600 300

# F12 and Y end the program cleanly.
quit_program

echo "draw_stroke: all checks passed"
