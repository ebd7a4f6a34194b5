#!/usr/bin/env bash
# The real program under Xvfb without a window manager: F9 puts the whole
# 800 x 600 interface over the 1920 x 1200 display (magnified twice, with
# bars left and right), the pen, lasso and layer-drag pointers are drawn
# into the picture under the pointer, and a second F9 brings back the same
# window showing the same picture. A start in full screen takes the
# pointer and the pen just the same.
source "$(dirname "$0")/lib.sh"

start_x 1920x1200
start_program
root="$E2E_TMP/root.png"

# Looks for up to 10 s until the window's geometry is $1, running the
# command given after it (if any) between looks; false when it never is.
until_geometry() {
  local want=$1
  shift
  for _ in $(seq 100); do
    [ "$(geometry)" = "$want" ] && return 0
    [ $# -eq 0 ] || "$@" 2>/dev/null || true
    sleep 0.1
  done
  [ "$(geometry)" = "$want" ]
}

# Count of pixels that are not paper white in the display's box (x, y, w, h).
ink_in() {
  import -window root "$root" 2>/dev/null
  ink_count "$root" "$@"
}
# Moves the pointer to display (x, y) in small steps so the loop ticks.
point() {
  local i
  for i in 3 2 1 0; do
    xdotool mousemove $(($1 + i)) "$2"
    sleep 0.1
  done
  sleep 0.3
}

settle 300 300
before_geometry=$(geometry)
xdotool mousemove --window "$win" 300 300
sleep 0.3
import -window "$win" "$E2E_TMP/before.png"

xdotool key --window "$win" F9
until_geometry 0,0,1920,1200 xdotool mousemove 961 600 ||
  fail "full screen did not cover the display: $(geometry)"
sleep 0.5

# The whole interface shows: the 800 x 600 screen magnified twice from x 160,
# its top bar at the top and its bottom bar at the bottom.
import -window root "$root"
[ "$(pixel "$root" 10 600)" = "0,0,0" ] || fail "no bar left of the magnified screen"
[ "$(pixel "$root" 960 1198)" != "0,0,0" ] || fail "the bottom bar is not on the display"

# The pen's crosshair: sheet position (500, 300) is display (1160, 600).
point 1160 600
n=$(ink_in 1146 586 28 28)
[ "$n" -gt 20 ] || fail "no pen pointer under the pointer in full screen ($n pixels)"
cp "$root" "$shot"; keep_shot fullscreen_pen

# The lasso's mark (C starts a lasso), then Esc puts it away.
xdotool key c
point 1100 500
n=$(ink_in 1090 482 22 36)
[ "$n" -gt 20 ] || fail "no lasso pointer in full screen ($n pixels)"
cp "$root" "$shot"; keep_shot fullscreen_lasso
xdotool key Escape
point 1160 600

# A layer row dragged from B to between D and E: the move sprite, 30 x 19,
# is drawn at the pointer; the right column starts at sheet x 768.
bx=$((160 + 2 * 775))
xdotool mousemove "$bx" 88
sleep 0.2
xdotool mousedown 1
for y in 100 120 140 160 168; do
  xdotool mousemove "$bx" "$y"
  sleep 0.1
done
sleep 0.3
n=$(ink_in $((bx - 40)) $((168 - 24)) 60 40)
cp "$root" "$shot"; keep_shot fullscreen_layer_drag
[ "$n" -gt 60 ] || fail "no layer-move pointer in full screen ($n pixels)"
xdotool mousemove "$bx" 88
sleep 0.2
xdotool mouseup 1
sleep 0.3

# Back to the window: the same place and size, the same picture.
xdotool key F9
until_geometry "$before_geometry" ||
  fail "the window came back as $(geometry), was $before_geometry"
settle 300 300
xdotool mousemove --window "$win" 300 300
sleep 0.5
import -window "$win" "$E2E_TMP/after.png"
differ=$(compare -metric AE "$E2E_TMP/before.png" "$E2E_TMP/after.png" null: 2>&1 || true)
[ "${differ%% *}" = "0" ] || fail "the window shows another picture after F9 twice ($differ pixels differ)"

quit_program

# Started in full screen: the pointer is followed from the first move, the
# pen's crosshair shows under it and a drag over the sheet draws a stroke.
launch fullscreen
until_geometry 0,0,1920,1200 ||
  fail "a full-screen start did not cover the display: $(geometry)"
point 1160 600
n=$(ink_in 1146 586 28 28)
cp "$root" "$shot"; keep_shot fullscreen_start_pen
[ "$n" -gt 20 ] || fail "no pen pointer under the pointer after a full-screen start ($n pixels)"
point 1100 800
[ "$(ink_in 1140 780 80 50)" -eq 0 ] || fail "ink in the stroke's box before the drag"
xdotool mousedown 1
for i in $(seq 1 10); do
  xdotool mousemove $((1150 + i * 5)) $((790 + i * 3))
  sleep 0.05
done
xdotool mouseup 1
point 1100 500
n=$(ink_in 1140 780 80 50)
cp "$root" "$shot"; keep_shot fullscreen_start_stroke
[ "$n" -gt 20 ] || fail "a drag after a full-screen start drew nothing ($n pixels)"
quit_program
echo "PASS"
