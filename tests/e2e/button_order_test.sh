#!/usr/bin/env bash
# The real program held (kill -STOP) while the pointer moves and the left
# button is pressed or let go, so that it reads them all at once when it
# goes on, as a program that has fallen behind its input does: every
# stroke's ink begins where the button went down and ends where it came up,
# and a click on the top bar's F1 button right after a quick move from the
# sheet opens panel 1 and draws nothing on the way. Then, on a 1920 x 1080
# screen, quick strokes released right after their last move end where they
# were released. VEL_E2E_ROUNDS (1 when not set) repeats every case that
# many times.
source "$(dirname "$0")/lib.sh"
start_x 1920x1200

rounds=${VEL_E2E_ROUNDS:-1}

# A program left stopped would outlive the script's X server.
trap 'kill -CONT "${pid:-}" 2>/dev/null || true; e2e_cleanup' EXIT
hold() { kill -STOP "$pid"; }
go_on() { kill -CONT "$pid"; }

# The sheet's place on the screen, found in the last shot: sheet_x and
# sheet_y, its top left corner, and sheet_w and sheet_h, its size (720 x 576
# at zoom 1, the whole view on an 800 x 600 screen, in its middle on a
# larger one): the run of paper white across the middle row and down the
# middle column.
find_sheet() {
  local w h
  read -r w h <<<"$(identify -format '%w %h' "$shot")"
  read -r sheet_x sheet_w <<<"$(white_run "$w"x1+0+$((h / 2)) 1)"
  read -r sheet_y sheet_h <<<"$(white_run 1x"$h"+$((sheet_x + 10))+0 2)"
  [ -n "$sheet_w" ] && [ "$sheet_w" -ge 700 ] && [ "$sheet_h" -ge 560 ] ||
    fail "no sheet found in the window ($w x $h)"
}
# The longest run of white in region $1 of the last shot along its field $2
# (1: across, 2: down), as "start length".
white_run() {
  convert "$shot" -crop "$1" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' -v f="$2" 'NR > 1 {
        at = (f == 1 ? $1 : $2)
        if ($3 == 255 && $4 == 255 && $5 == 255) { if (n == 0) start = at; n++ } else n = 0
        if (n > best) { best = n; from = start }
      }
      END { print from, best }'
}

paper_sheet() { [ "$(ink_count "$shot" "$sheet_x" "$sheet_y" "$sheet_w" "$sheet_h")" = 0 ]; }

# Starts the program on a screen of $1 x $2, closes the function panels (F1
# to F4) that lie over the sheet at start, and finds the sheet.
start_at() {
  install="$E2E_TMP/install"
  lay_out_install
  echo "$1 $2 720 576 0" >"$install/resolution.cfg"
  launch
  for k in F1 F2 F3 F4; do
    xdotool key --window "$win" "$k"
    sleep 0.05
  done
  xdotool mousemove --window "$win" $(($1 / 2)) $(($2 - 50))
  no_panels() { [ "$(pixel "$shot" $(($1 / 2)) $(($2 / 2)))" = "$white" ] && find_sheet && paper_sheet; }
  shots_until no_panels "$1" "$2" || fail "$1 x $2: the panels did not close"
  row=$((sheet_y + 28))
}

# The first and last columns with ink on the sheet in the seven rows round
# row $1 of the last shot, as "first last" (nothing without ink).
ink_span() {
  convert "$shot" -crop "${sheet_w}x7+$sheet_x+$(($1 - 3))" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' -v left="$sheet_x" 'NR > 1 && !($3 == 255 && $4 == 255 && $5 == 255) {
        x = $1 + left; if (first == "" || x < first) first = x; if (x > last) last = x }
      END { if (first != "") print first, last }'
}
# The shots until two in a row are the same and show ink round row $1: the
# program has drawn all it was given.
previous="$E2E_TMP/previous.png"
drawn_and_still() {
  local same=1
  [ -s "$previous" ] && same=$(compare -metric AE "$previous" "$shot" null: 2>&1 | cut -d' ' -f1 || true)
  cp "$shot" "$previous"
  [ "$same" = 0 ] && [ -n "$(ink_span "$1")" ]
}
# Checks that the stroke on row $1 runs from its press at x $2 to its
# release at x $3: the pen reaches a few pixels either side of its path.
# $4 names the case.
check_stroke() {
  local first last
  rm -f "$previous"
  shots_until drawn_and_still "$1" || fail "$4: no ink at row $1"
  read -r first last <<<"$(ink_span "$1")"
  echo "$4: ink from $first to $last on row $1 (pressed at $2, let go at $3)"
  [ "$first" -ge $(($2 - 6)) ] || fail "$4: ink from x $first, where the button was up (pressed at $2)"
  [ "$first" -le $(($2 + 1)) ] || fail "$4: the stroke begins at x $first, after its press at $2"
  [ "$last" -ge $(($3 - 1)) ] || fail "$4: the stroke ends at x $last, short of its release at $3"
  [ "$last" -le $(($3 + 6)) ] || fail "$4: ink to x $last, after the release at $3"
}
# xdotool's words for moves along row $3 from x $1 to x $2 in steps of 25,
# $1 left out, one after the other, each followed by the words in $4.
moves() {
  local x
  for ((x = $1 + 25; x <= $2; x += 25)); do echo "mousemove --window $win $x $3 ${4:-}"; done
}

# Each stroke has a row of its own, 30 pixels below the last; a full sheet
# is cleared (Shift Backspace) before the next.
next_row() {
  row=$((row + 30))
  if [ "$row" -gt $((sheet_y + sheet_h - 20)) ]; then
    xdotool key --window "$win" shift+BackSpace
    shots_until paper_sheet || fail "the sheet was not cleared"
    row=$((sheet_y + 58))
  fi
}
# Whether region $3 ("WxH+X+Y") is the same in pictures $1 and $2.
same_region() {
  local differ
  convert "$1" -crop "$3" +repage "$E2E_TMP/region_a.png"
  convert "$2" -crop "$3" +repage "$E2E_TMP/region_b.png"
  differ=$(compare -metric AE "$E2E_TMP/region_a.png" "$E2E_TMP/region_b.png" null: 2>&1 | cut -d' ' -f1 || true)
  [ "$differ" = 0 ]
}

# --- 800 x 600: the program held while a button goes down or up

start_at 800 600
for round in $(seq "$rounds"); do
  # The moves from x 100 to 300 with the button up, the press and the drag
  # to 500 and the release, all read at once.
  next_row
  xdotool mousemove --window "$win" 100 "$row" sleep 0.2
  hold
  xdotool $(moves 100 300 "$row") mousedown 1 $(moves 300 500 "$row") mouseup 1
  go_on
  check_stroke "$row" 300 500 "round $round, everything read at once"

  # The moves to the press read with it; the drag comes after.
  next_row
  xdotool mousemove --window "$win" 100 "$row" sleep 0.2
  hold
  xdotool $(moves 100 300 "$row") mousedown 1
  go_on
  xdotool $(moves 300 500 "$row" "sleep 0.02") mouseup 1
  check_stroke "$row" 300 500 "round $round, the press read with the moves before it"

  # The press read on its own; the end of the drag read with the release.
  next_row
  xdotool mousemove --window "$win" 300 "$row" sleep 0.2 mousedown 1 sleep 0.2 \
    $(moves 300 400 "$row" "sleep 0.02")
  hold
  xdotool $(moves 400 500 "$row") mouseup 1
  go_on
  check_stroke "$row" 300 500 "round $round, the release read with the moves before it"

  # Not held: the moves, the press, the drag and the release back to back.
  next_row
  xdotool mousemove --window "$win" 100 "$row" sleep 0.2 \
    $(moves 100 300 "$row") mousedown 1 $(moves 300 500 "$row") mouseup 1
  check_stroke "$row" 300 500 "round $round, back to back"

  # A click on F1 in the top bar right after a quick move there from the
  # sheet: the moves and the press read at once, the release after. Panel 1
  # opens at the bottom left (its title bar's blue at (150, 418)), and the
  # rest of the sheet is as it was.
  xdotool mousemove --window "$win" 300 400 sleep 0.2
  import -window "$win" "$E2E_TMP/before_click.png"
  steps=()
  for i in $(seq 10); do
    steps+=(mousemove --window "$win" $((300 + 306 * i / 10)) $((400 - 395 * i / 10)))
  done
  hold
  xdotool "${steps[@]}" mousedown 1
  go_on
  sleep 0.2
  xdotool mouseup 1
  shot_until "$win" "$shot" 150 418 "60,89,218" ||
    fail "round $round: F1 clicked after a quick move did not open panel 1"
  for area in 720x400+48+12 591x176+177+412; do
    same_region "$E2E_TMP/before_click.png" "$shot" "$area" ||
      fail "round $round: the sheet ($area) changed on the way to F1"
  done
  echo "round $round: F1 clicked after a quick move opened panel 1 and drew nothing"
  # F1 again closes the panel.
  xdotool mousemove --window "$win" 400 550 key --window "$win" F1
  shot_until_not "$win" "$shot" 150 418 "60,89,218" || fail "round $round: F1 did not close panel 1"
done
quit_program

# --- 1920 x 1080: quick strokes, released right after their last move

start_at 1920 1080
from=$((sheet_x + 52)) to=$((sheet_x + 552))
for round in $(seq "$rounds"); do
  # Steps 5 ms apart.
  next_row
  xdotool mousemove --window "$win" "$from" "$row" sleep 0.2 mousedown 1 \
    $(moves "$from" "$to" "$row" "sleep 0.005") mouseup 1
  check_stroke "$row" "$from" "$to" "1920 x 1080, round $round, steps 5 ms apart"

  # The last steps and the release read at once.
  next_row
  xdotool mousemove --window "$win" "$from" "$row" sleep 0.2 mousedown 1 \
    $(moves "$from" $((to - 100)) "$row" "sleep 0.005")
  hold
  xdotool $(moves $((to - 100)) "$to" "$row") mouseup 1
  go_on
  check_stroke "$row" "$from" "$to" "1920 x 1080, round $round, the release read with the last steps"
done
quit_program

echo "button_order: all checks passed"
