#!/usr/bin/env bash
# A key goes only where it was aimed, in the real window at 800 x 600 with
# the pointer still: the N that answers the quit question over the save
# requester is not typed into its name field (Return then saves
# Untitled.KEL), and what is typed into the load requester before its name
# field is clicked is dropped at the click, not typed (nor loaded) then;
# the name typed after the click loads its file.
source "$(dirname "$0")/lib.sh"
start_x 800x600

start_program
anims="$install/Scratch/anims"


# The pointer over the sheet, where it stays until the load's click.
xdotool mousemove --window "$win" 400 300
sleep 0.3

# Ctrl+S: the name field holds "Untitled" with the caret. F12 asks to quit,
# N says no, and Return saves under the name the field held.
xdotool key --window "$win" ctrl+s
until_requester || fail "Ctrl+S did not show the save requester"
before_question
xdotool key --window "$win" F12
until_question || fail "F12 did not ask to quit"
xdotool key --window "$win" n
until_requester || fail "N did not bring back the save requester"
sleep 0.5
xdotool key --window "$win" Return
wait_file "$anims/Untitled.KEL" || fail "not saved as Untitled.KEL: $(ls "$anims")"
[ -e "$anims/Untitledn.KEL" ] && fail "the answer was typed: Untitledn.KEL saved"
until_drawing || fail "the save requester stayed open"

# Ctrl+O: its name field has no caret. The name typed and Return before the
# field is clicked do nothing, and nothing of them comes at the click.
cp "$anims/Untitled.KEL" "$anims/walk.KEL"
xdotool key --window "$win" ctrl+o
until_requester || fail "Ctrl+O did not show the load requester"
xdotool type --window "$win" --delay 40 "walk.KEL"
xdotool key --window "$win" Return
sleep 1
caption_is walk && fail "the name typed before the click loaded"
click_field 200 589 # the name field
sleep 1.5
caption_is walk && fail "the keys typed before the click were typed at the click"
import -window "$win" "$shot"
[ "$(pixel "$shot" 790 4)" = "60,89,218" ] || fail "the requester closed at the click"
keep_shot aimed_keys_clicked

# Typed after the click, the name loads its file.
xdotool type --window "$win" --delay 40 "walk.KEL"
xdotool key --window "$win" Return
wait_caption walk.KEL || { cat "$E2E_TMP/out.txt"; fail "walk.KEL not loaded: $(xdotool getwindowname "$win")"; }
grep -q "walk.KELwalk" "$E2E_TMP/out.txt" && fail "the name was typed twice"

quit_program
echo "PASS"
