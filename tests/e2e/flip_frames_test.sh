#!/usr/bin/env bash
# Flipping like paper under Xvfb: a drawing on frame 0, a new frame with
# another drawing; 1 and 2 and the arrows flip between them, Space shows the
# light table, 4 plays them in a loop and Esc stops it.
source "$(dirname "$0")/lib.sh"
start_x

start_program

# The pointer rests below the drawings.
rest_y=560
# Two places on the sheet (window pixels): drawing A on frame 0, B on frame 1.
ax=225 ay=150 bx=525 by=400

# The pen stroke step draws the ink; without it there is nothing to flip.
stroke_or_skip $ax $ay
keep_shot drawn_a
key Insert
until_paper $ax $ay || fail "Insert did not show a blank frame"
stroke $bx $by
until_ink $bx $by || fail "no ink on the new frame"

# Flipping: 1 and Left show frame 0, 2 and Right frame 1.
for back in 1 Left; do
  key "$back"
  until_ink $ax $ay || fail "$back: drawing A not shown"
  until_paper $bx $by || fail "$back: drawing B still shown"
  keep_shot "back_$back"
  key 2
  until_ink $bx $by || fail "2: drawing B not shown"
  until_paper $ax $ay || fail "2: drawing A still shown"
done
# The loop ended on frame 1, which Right shows: Left first has to show frame
# 0, or the screen before both keys would pass for Right's.
key Left
until_ink $ax $ay || fail "Left after 2: drawing A not shown"
until_paper $bx $by || fail "Left after 2: drawing B still shown"
key Right
until_ink $bx $by || fail "Right: drawing B not shown"
until_paper $ax $ay || fail "Right: drawing A still shown"
ink_b=$(pixel "$shot" $bx $by)

# Space: frame 0 shows lighter beneath frame 1.
key space
until_ink $ax $ay || fail "Space: no light table"
keep_shot light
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
