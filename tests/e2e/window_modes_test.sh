#!/usr/bin/env bash
# The window in every mode, each step judged from screenshots taken with the
# pointer left still: F9 to full screen on a larger display puts the pen's
# sprite under the pointer; F9 back shows the window exactly as before; the
# close box is answered with the pointer off the window; a failed quick
# save's long reason stays clear of the X-strip and the right column; the
# requester's path field takes a typed folder path. Then, at 2560 x 1440,
# the setup screen repeats none of the bottom bar's rows.
source "$(dirname "$0")/lib.sh"

start_x 1920x1200
start_program
root="$E2E_TMP/root.png"

# Count of pixels that are not paper white in the display's box (x, y, w, h)
# of the last root shot.
ink_in() { ink_count "$root" "$@"; }
# Pixels that differ between two pictures.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
# Runs the command given until it succeeds, a shot of the window in $shot
# (of the root window when $win_or_root says so) before each try. The
# pointer stays still meanwhile, so what shows came without further input;
# the limit of $1 seconds only ends a wait for what never shows.
win_or_root=""
until_shown() {
  local end
  end=$(($(date +%s%N) + $1 * 1000000000))
  shift
  while :; do
    import -window "${win_or_root:-$win}" "$shot"
    "$@" && return 0
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.1
  done
}

settle 300 300
# The window's place once it has settled (it may be moved after it maps).
IFS=, read -r wx wy ww wh <<<"$(settled_geometry)"
[ "$ww,$wh" = "800,600" ] || fail "the window is $ww x $wh"
# The pointer rests over the sheet at window (340, 200); a shot of the
# window as it is.
xdotool mousemove $((wx + 345)) $((wy + 200))
sleep 0.2
xdotool mousemove $((wx + 340)) $((wy + 200))
sleep 0.5
import -window "$win" "$E2E_TMP/before.png"

# F9: the 800 x 600 screen twice magnified from display x 160. Display
# (wx + 340, wy + 200) now shows screen ((wx + 180) / 2, (wy + 200) / 2):
# the pen's sprite is drawn there, and not where the pointer was on the
# screen before the switch.
px=$((wx + 340)) py=$((wy + 200))
xdotool key --window "$win" F9
# The wait is for the full screen as the program paints it: its bottom bar's
# lavender at display (960, 1198), below the window's place, where the
# display is black before F9; the black of a full-screen window not yet
# painted is no sprite either.
sprite_shown() {
  [ "$(pixel "$shot" 960 1198)" = "230,230,250" ] &&
    [ "$(ink_count "$shot" $((px - 14)) $((py - 14)) 28 28)" -gt 20 ]
}
win_or_root=root until_shown 20 sprite_shown || true
cp "$shot" "$root"; keep_shot window_modes_full
n=$(ink_in $((px - 14)) $((py - 14)) 28 28)
[ "$n" -gt 20 ] || fail "no pen sprite under the still pointer after F9 ($n pixels)"
stale_x=$((160 + 2 * 340)) stale_y=$((2 * 200))
n=$(ink_in $((stale_x - 14)) $((stale_y - 14)) 28 28)
[ "$n" -eq 0 ] || fail "the pen sprite stays where the pointer was before F9 ($n pixels)"

# F9 back: the window shows exactly what it showed before without further
# input (the pointer still), and still two seconds later.
xdotool key --window "$win" F9
as_before() { [ "$(differ "$E2E_TMP/before.png" "$shot")" = "0" ]; }
until_shown 20 as_before || true
keep_shot window_modes_back
n=$(differ "$E2E_TMP/before.png" "$shot")
[ "$n" = "0" ] || fail "the window is not as before F9 twice, without further input ($n pixels differ)"
sleep 2
import -window "$win" "$shot"
n=$(differ "$E2E_TMP/before.png" "$shot")
[ "$n" = "0" ] || fail "the window is not as before F9 twice, after 2.5 s ($n pixels differ)"

# The close box with the pointer off the window: the quit question shows
# without the pointer coming back; N answers it.
xdotool mousemove 20 20
sleep 0.5
import -window "$win" "$E2E_TMP/outside.png"
x_retry "$X_SEND_CLOSE" "$win"
asked() { [ "$(differ "$E2E_TMP/outside.png" "$shot")" -gt 1000 ]; }
until_shown 20 asked || true
keep_shot window_modes_close
n=$(differ "$E2E_TMP/outside.png" "$shot")
[ "$n" -gt 1000 ] || fail "no quit question with the pointer off the window ($n pixels differ)"
xdotool key --window "$win" n
answered() { [ "$(differ "$E2E_TMP/outside.png" "$shot")" = "0" ]; }
until_shown 20 answered || true
n=$(differ "$E2E_TMP/outside.png" "$shot")
[ "$n" = "0" ] || fail "N did not take the quit question away ($n pixels differ)"
xdotool mousemove $((wx + 340)) $((wy + 200))

# A failed quick save of a long name: saved once, its file then replaced by
# a pipe, Ctrl+S is refused with a notice, which lies between the X-strip
# (0..47) and the right column (768..799) that are drawn over it.
rest_x=340 rest_y=200
name="a walk cycle whose name runs on and on until it fills the line"
key ctrl+s
until_tree || fail "Ctrl+S did not open the requester"
click_field 200 589
xdotool key --window "$win" --repeat 20 --delay 5 BackSpace; nudge
type_text "$name"
key Return
for _ in $(seq 50); do [ -f "$install/Scratch/anims/$name.KEL" ] && break; nudge; done
[ -f "$install/Scratch/anims/$name.KEL" ] || fail "the first save wrote nothing"
until_drawing || fail "the requester did not close after saving"
rm "$install/Scratch/anims/$name.KEL"
mkfifo "$install/Scratch/anims/$name.KEL"
xdotool key --window "$win" ctrl+s
# The notice's panel grey and its reason's dark text on the rows of the
# reason, right of the X-strip (whose own grey is the same) and left of the
# right column: the drawing screen shows neither there. (awk reads the
# whole listing: a reader that stops at the first match would leave convert
# writing into a closed pipe, and the pipeline would fail.)
notice_shown() {
  convert "$shot" -crop 720x40+48+255 +repage -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $3 == 161 && $4 == 161 && $5 == 170 { grey = 1 }
      NR > 1 && $3 < 80 && $4 < 80 && $5 < 80 { dark = 1 }
      END { exit !(grey && dark) }'
}
until_shown 20 notice_shown || true
keep_shot window_modes_save_failed
# On the rows of the notice's reason: the panel's grey (161, 161, 170) ends
# left of the right column, and the reason's dark text starts right of the
# X-strip, with the panel's margin before it.
pixels=$(convert "$shot" -crop 800x40+0+255 +repage -depth 8 txt:- | awk -F'[,:() ]+' 'NR > 1 {print $1, $2, $3, $4, $5}')
right=$(echo "$pixels" | awk '$3 == 161 && $4 == 161 && $5 == 170 {print $1}' | sort -n | tail -n1)
# (The leftmost found by awk itself: head ending before sort has written all
# would fail the pipeline.)
text=$(echo "$pixels" | awk '$1 >= 48 && $3 < 80 && $4 < 80 && $5 < 80 && (t == "" || $1 < t) {t = $1} END {print t}')
[ -n "$text" ] || fail "no failed-save notice on the screen"
[ "$right" -lt 767 ] || fail "the notice runs under the right column (its grey reaches x $right)"
[ "$text" -gt 52 ] || fail "the notice's reason starts under the X-strip (its text at x $text)"
xdotool key --window "$win" space
nudge
rm -f "$install/Scratch/anims/$name.KEL"

# The path field takes a folder's path typed with '/': Return opens the tree
# there and the field shows the path, not the "c:\" of a path not found.
target="$E2E_TMP/typed/folder"
mkdir -p "$target"
key ctrl+o
until_tree || fail "Ctrl+O did not open the requester"
click_field 200 557
xdotool key --window "$win" End
nudge
xdotool key --window "$win" --repeat 120 --delay 5 BackSpace; nudge
type_text "$target"
# The tree as it is before Return (rows 12 to 451, above the bottom panel).
import -window "$win" "$shot"
convert "$shot" -crop 800x440+0+12 +repage "$E2E_TMP/typed_tree.png"
key Return
# The field's black text: the typed path runs far to the right of "c:\".
path_right() {
  convert "$shot" -crop 660x10+66+554 +repage -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $3 == 0 && $4 == 0 && $5 == 0 {print $1}' | sort -n | tail -n1
}
path_shown() { [ "$(path_right)" -gt 150 ] 2>/dev/null; }
# The field shows the typed path before Return too, so the wait is for
# Return taken: the field without its caret, and the tree not as before
# (the typed folder's row stands where the first one's did, so the tree as
# a whole is compared).
path_opened() {
  ! caret_near 557 &&
    convert "$shot" -crop 800x440+0+12 +repage "$E2E_TMP/opened_tree.png" &&
    [ "$(differ "$E2E_TMP/typed_tree.png" "$E2E_TMP/opened_tree.png")" != 0 ] &&
    path_shown
}
until_shown 20 path_opened || true
keep_shot window_modes_path
ink_right=$(path_right)
[ "${ink_right:-0}" -gt 150 ] || fail "the path field does not show the typed path (${ink_right:-no} text)"
key Escape
until_drawing || fail "Esc did not close the requester"

close_window "$win"
answer_yes
expect_exit0

# The setup screen at 2560 x 1440: between the top and bottom parts of its
# side columns only their body repeats, whose outer edges are one colour
# all the way down; rows of the bottom bar pasted in (at y 950 once) break
# the function list's frame.
kill "$XVFB_PID" 2>/dev/null || true
wait "$XVFB_PID" 2>/dev/null || true
start_x 2560x1440
echo "2560 1440 720 576 0" >"$install/resolution.cfg"
launch
settle 300 300
xdotool key --window "$win" F10
sleep 0.3
xdotool mousemove --window "$win" 1200 700
# Every edge checked below one colour: the setup screen has shown.
edges_even() {
  local edge w x
  for edge in "10 0" "4 2556" "6 2490"; do
    read -r w x <<<"$edge"
    [ "$(convert "$shot" -crop "${w}x840+$x+300" +repage -unique-colors -format %w info:)" -eq 1 ] || return 1
  done
}
until_shown 20 edges_even || true
keep_shot window_modes_setup_2560
for edge in "10 0" "4 2556" "6 2490"; do
  read -r w x <<<"$edge"
  n=$(convert "$shot" -crop "${w}x840+$x+300" +repage -unique-colors -format %w info:)
  [ "$n" -eq 1 ] || fail "the setup screen's column edge from x $x shows $n colours between y 300 and 1140"
done
xdotool key --window "$win" Escape
nudge
quit_program
echo "PASS"
