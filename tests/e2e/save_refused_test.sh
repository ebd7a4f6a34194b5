#!/usr/bin/env bash
# A save that is refused, at 800 x 600: the target, of a long name, is a
# pipe. The error screen shows the whole reason, the file's name
# on a line of its own, and the pipe is still a pipe.
source "$(dirname "$0")/lib.sh"
start_x 800x600

start_program

# The requester opens in the project's animations folder.
name="an animation whose name runs on and on until it fills the line twice over"
mkfifo "$install/Scratch/anims/$name.KEL"

key ctrl+s
until_tree || fail "Ctrl+S did not open the requester"
click_field 200 589 # the name field
xdotool key --window "$win" --repeat 20 --delay 5 BackSpace; nudge
type_text "$name"
key Return
# It is there: the question whether to replace it (in the bottom panel,
# its warning sign at (270, 545)); Yes.
shot_until "$win" "$shot" 270 545 "255,222,0" || fail "no question whether to replace the file"
keep_shot replace_question
# The Yes button's top edge, lighter than the panel.
yes_edge=$(pixel "$shot" 160 506)
click 150 515
until_save_error "$yes_edge"
keep_shot save_refused
[ -p "$install/Scratch/anims/$name.KEL" ] || fail "the pipe was replaced"

key Escape
until_drawing || fail "Esc did not close the error screen"
close_window "$win"
answer_yes
expect_exit0
grep -q "Save failed: Cannot replace .*not a file" "$E2E_TMP/out.txt" ||
  { cat "$E2E_TMP/out.txt"; fail "the save was not refused with its reason"; }
echo "PASS"
