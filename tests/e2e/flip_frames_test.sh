#!/usr/bin/env bash
# Flipping like paper under Xvfb: a drawing on frame 0, a new frame with
# another drawing; 1 and 2 and the arrows flip between them, Space shows the
# light table, 4 plays them in a loop and Esc stops it.
source "$(dirname "$0")/lib.sh"
start_x

start_program

white="255,255,255"
shot="$E2E_TMP/shot.png"
# Two places on the sheet (window pixels): drawing A on frame 0, B on frame 1.
ax=225 ay=150 bx=525 by=400

# A horizontal stroke through (x, y) with the left button.
stroke() {
  local x=$1 y=$2 i
  xdotool mousemove --window "$win" $((x - 60)) "$y"
  sleep 0.1
  xdotool mousedown 1
  for i in $(seq -60 10 60); do
    xdotool mousemove --window "$win" $((x + i)) "$y"
    sleep 0.02
  done
  xdotool mouseup 1
  sleep 0.1
  xdotool mousemove --window "$win" 700 560
}

key() {
  xdotool key --window "$win" "$1"
  sleep 0.2
  # The loop ticks on input; a pointer move makes sure a tick follows the key.
  xdotool mousemove --window "$win" 701 561
  sleep 0.1
  xdotool mousemove --window "$win" 700 560
}

# Shots until (x, y) shows ink (is not paper), at most $3 of them (50).
until_ink() { for _ in $(seq "${3:-50}"); do
  import -window "$win" "$shot" 2>/dev/null || true
  [ -s "$shot" ] && [ "$(pixel "$shot" "$1" "$2")" != "$white" ] && return 0
  sleep 0.1
done; return 1; }
until_paper() { shot_until "$win" "$shot" "$1" "$2" "$white"; }
keep() { [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/$1.png" || true; }

stroke $ax $ay
if ! until_ink $ax $ay 10; then
  # The pen stroke step draws the ink; without it there is nothing to flip.
  echo "SKIP: the pen draws nothing in this build"
  kill "$pid" 2>/dev/null || true
  exit 77
fi
keep drawn_a
key Insert
until_paper $ax $ay || fail "Insert did not show a blank frame"
stroke $bx $by
until_ink $bx $by || fail "no ink on the new frame"

# Flipping: 1 and Left show frame 0, 2 and Right frame 1.
for back in 1 Left; do
  key "$back"
  until_ink $ax $ay || fail "$back: drawing A not shown"
  until_paper $bx $by || fail "$back: drawing B still shown"
  keep "back_$back"
  key 2
  until_ink $bx $by || fail "2: drawing B not shown"
  until_paper $ax $ay || fail "2: drawing A still shown"
done
key Left
key Right
until_ink $bx $by || fail "Right: drawing B not shown"
until_paper $ax $ay || fail "Right: drawing A still shown"
ink_b=$(pixel "$shot" $bx $by)

# Space: frame 0 shows lighter beneath frame 1.
key space
until_ink $ax $ay || fail "Space: no light table"
keep light
light_a=$(pixel "$shot" $ax $ay)
[ "$light_a" != "$ink_b" ] || fail "the light table shows frame 0 at full strength ($light_a)"
key space
until_paper $ax $ay || fail "Space again: light table still on"

# 4 plays in a loop: both drawings come round, more than once.
key 4
for _ in 1 2; do
  until_ink $ax $ay || fail "playback never showed frame 0"
  until_ink $bx $by || fail "playback never showed frame 1"
done
key Escape
sleep 0.5
import -window "$win" "$shot"
first_a=$(pixel "$shot" $ax $ay) first_b=$(pixel "$shot" $bx $by)
sleep 0.5
import -window "$win" "$shot"
[ "$(pixel "$shot" $ax $ay)" = "$first_a" ] && [ "$(pixel "$shot" $bx $by)" = "$first_b" ] ||
  fail "Esc did not stop playback"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

quit_program
echo "PASS"
