#!/usr/bin/env bash
# The real program under Xvfb costs no processor time while nothing moves in
# the states that keep a tool or a control in hand: the armed lasso (after
# C), a cutout picked up and held under the pointer, and the marking menu
# held open by the comma key. Each state is reached as a hand would, then
# left alone for VEL_IDLE_SECONDS (5 unless given) after a second to
# settle; the figures are printed, and the screenshots stay in
# $VEL_E2E_KEEP when it names a folder.
source "$(dirname "$0")/lib.sh"
# The window system repeats no held key: a held comma would otherwise bring
# it 25 key events a second, each of which the program answers.
start_x 1280x1024 -r

idle_s=${VEL_IDLE_SECONDS:-5}
export SDL_AUDIODRIVER=dummy
start_program
hz=$(getconf CLK_TCK)

# Leaves the program alone in state $1 and checks what it cost. A program
# that rests is charged nothing; the time is kept in nanoseconds and shown
# in whole ticks, so a rest can still read one tick more, and a stray event
# of the window system another. A state that ticks on its own costs tens of
# ticks in 5 s (7 % of a core is 35 at 100 a second), even on a busy
# machine, where it only gets slower.
rests_in() {
  local ticks wakes
  cost_left_alone "$idle_s"
  echo "$1: $ticks clock ticks of $hz a second, $wakes wake-ups in $idle_s s"
  [ "$ticks" -le 2 ] || fail "$1: $ticks clock ticks of processor time in $idle_s s untouched"
  import -window "$win" "$shot"
  keep_shot "still_$1"
}

# A line from (200, 300) to (300, 300), then C with the pointer at the
# lasso's start: the lasso is armed.
xdotool mousemove --window "$win" 200 300
sleep 0.2
drag_right 200 300 300
until_ink 250 300 || fail "the line was not drawn"
xdotool mousemove --window "$win" 180 270
sleep 0.2
xdotool key --window "$win" c
rests_in armed_lasso

# The lasso round the line picks it up; the cutout follows the pointer to
# (500, 450) and is held there, the line's copy centred under it.
lasso_round_line
sleep 0.2
xdotool mousemove --window "$win" 500 450
rests_in held_cutout
for x in 470 500 530; do
  dark_near "$shot" "$x" 450 || fail "no held cutout under the pointer at ($x, 450)"
done

# Esc puts the cutout away; the comma held opens the marking menu round the
# pointer.
xdotool key --window "$win" Escape
xdotool mousemove --window "$win" 600 250
sleep 0.3
xdotool keydown --window "$win" comma
rests_in marking_menu
xdotool keyup --window "$win" comma
[ "$(convert "$shot" -crop 150x150+525+175 +repage -unique-colors -format "%w" info:)" -gt 2 ] ||
  fail "no marking menu round the pointer"

quit_program
echo "still states: all checks passed"
