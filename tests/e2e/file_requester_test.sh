#!/usr/bin/env bash
# The file requester under Xvfb: Ctrl+O shows it with the folder tree, the
# current folder highlighted; Ctrl+S (no quick save yet) opens Save as, a
# one-layer file saved there is found by Load and loads.
source "$(dirname "$0")/lib.sh"
start_x

start_program

key ctrl+o
until_tree || fail "Ctrl+O did not show the folder tree"
keep_shot requester_load
key Escape
until_drawing || fail "Esc did not close the requester"

# Save as (Ctrl+S without a quick-save target): type VEL, a name, Return.
key ctrl+s
until_tree || fail "Ctrl+S did not open the requester"
vel_save_name e2ewalk
key Return
for _ in $(seq 50); do [ -f "$install/Scratch/anims/e2ewalk.VEL" ] && break; nudge; done
[ -f "$install/Scratch/anims/e2ewalk.VEL" ] || { cat "$E2E_TMP/out.txt"; fail "nothing saved"; }
until_drawing || fail "the requester did not close after saving"

# Load finds it: the name typed in the name field.
key ctrl+o
until_tree || fail "Ctrl+O did not show the requester again"
keep_shot requester_listed
click_field 200 589
type_text "e2ewalk"
key Return
# The caption shows the loaded file's name (the save showed it without
# its extension).
loaded() { case "$(xdotool getwindowname "$win")" in e2ewalk.VEL*) return 0 ;; esac; return 1; }
for _ in $(seq 50); do loaded && break; nudge; done
loaded || fail "not loaded: $(xdotool getwindowname "$win")"
grep -q "Cannot load" "$E2E_TMP/out.txt" && fail "load reported an error"
# The caption names the file as soon as the load ends, while the requester
# may still show: the close box goes to the drawing screen.
shot_until_not "$win" "$shot" 790 4 "60,89,218" || fail "the requester stayed after loading"

close_window "$win"
answer_yes
expect_exit0
echo "PASS"
