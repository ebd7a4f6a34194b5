#!/usr/bin/env bash
# Every finished action shows without further input: after each action below
# the pointer stays where it is, and screenshots taken after the action's
# end, with nothing moving, come to show the screen the user expects.
# Screenshots stay in $VEL_E2E_KEEP when it is set.
source "$(dirname "$0")/lib.sh"
start_x 2048x1536

start_program
W=800
H=600

# The middle of the window, where the requester, the screens and the dialogs
# cover the drawing.
middle="400x300+150+100"
# Differing pixels of two shots in that area.
differing() {
  compare -metric AE -crop "$middle" "$1" "$2" null: 2>&1 >/dev/null | cut -d' ' -f1 || true
}
# Shots taken while the pointer rests, after the action ended, until one
# shows the middle area of picture $2; the last is kept as $1.png. What
# shows came without further input; the limit of 20 s only ends a wait for
# a screen that never shows.
still_shot() {
  local t0
  t0=$(date +%s%N)
  while :; do
    sleep 0.1
    import -window "$win" "$shot"
    [ "$(differing "$2" "$shot")" = "0" ] && break
    [ $(($(date +%s%N) - t0)) -lt 20000000000 ] || break
  done
  keep_shot "$1"
}
# The last shot shows the same middle area as picture $1; $2 names the
# action. Every action is tried; the failures are reported together.
failures=""
expect_as() {
  local n
  n=$(differing "$1" "$shot")
  [ "$n" = "0" ] || failures="$failures
  $2: $n pixels differ from the expected screen"
}
# Shots, the pointer still, until the middle area no longer shows the
# drawing (a screen or a dialog opened over it); $1 names it.
until_over_drawing() {
  for _ in $(seq 150); do
    import -window "$win" "$shot"
    [ "$(differing "$drawing" "$shot")" != "0" ] && return 0
    sleep 0.1
  done
  fail "$1 did not show"
}
# Clicks at ($1, $2) and leaves the pointer there.
click_still() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.2
  xdotool click --window "$win" 1
}

# The drawing: a stroke, then the screen as it shows at rest.
stroke_or_skip 400 250
xdotool mousemove --window "$win" "$rest_x" "$rest_y"
settle "$rest_x" "$rest_y"
sleep 0.5
drawing="$E2E_TMP/drawing.png"
import -window "$win" "$drawing"
cp "$drawing" "$shot"
keep_shot drawing

# --- Save as: the requester's Save button saves and closes it.
key ctrl+s
until_tree || fail "Ctrl+S did not open the requester"
vel_save_name keepsup
click_still 32 $((H - 32)) # Save
saved="$install/Scratch/anims/keepsup.VEL"
for _ in $(seq 400); do [ -f "$saved" ] && break; sleep 0.05; done
[ -f "$saved" ] || fail "nothing saved"
still_shot saved "$drawing"
expect_as "$drawing" "save as"

# --- Load: the saved file comes back in place of a cleared sheet.
key ctrl+o
until_tree || fail "Ctrl+O did not open the requester"
click_field 200 589
type_text "keepsup"
click_still 32 $((H - 32)) # Load
loaded() { case "$(xdotool getwindowname "$win")" in keepsup.VEL*) return 0 ;; esac; return 1; }
for _ in $(seq 400); do loaded && break; sleep 0.05; done
loaded || fail "not loaded: $(xdotool getwindowname "$win")"
still_shot loaded "$drawing"
expect_as "$drawing" "load"

# --- The requester's Cancel.
key ctrl+o
until_tree || fail "Ctrl+O did not open the requester"
click_still $((W - 32)) $((H - 32))
still_shot requester_cancel "$drawing"
expect_as "$drawing" "requester Cancel"

# --- "No" in the quit dialog.
xdotool key --window "$win" F12
nudge
until_over_drawing "the quit dialog"
click_still $(((W - 220) / 2 + 183)) $(((H - 150) / 2 + 96))
still_shot quit_no "$drawing"
expect_as "$drawing" "quit dialog No"

# --- The setup screen: Save As and Cancel in its own requester bring the
# setup screen back whole; its Cancel brings the drawing back.
xdotool key --window "$win" F10
nudge
# The setup screen as it shows at rest: two shots in a row alike, and not
# the drawing.
setup="$E2E_TMP/setup.png"
import -window "$win" "$setup"
for _ in $(seq 50); do
  sleep 0.2
  import -window "$win" "$shot"
  [ "$(differing "$drawing" "$shot")" != "0" ] && [ "$(differing "$setup" "$shot")" = "0" ] && break
  cp "$shot" "$setup"
done
cp "$setup" "$shot"
keep_shot setup
[ "$(differing "$drawing" "$setup")" != "0" ] || fail "F10 did not show the setup screen"
click_still $((W / 6 * 2 + 60)) 5 # "Save As"
sleep 0.3
nudge
until_tree || fail "Save As did not open the requester"
click_still $((W - 32)) $((H - 32))
xdotool mousemove --window "$win" 700 300
sleep 0.3
still_shot setup_back "$setup"
expect_as "$setup" "setup requester Cancel"
click_still $((W / 6 * 5 + 60)) 5 # "Cancel"
still_shot setup_cancel "$drawing"
expect_as "$drawing" "setup Cancel"

# --- OK on the light-table setup screen.
xdotool key --window "$win" shift+space
nudge
until_over_drawing "the light-table setup screen"
click_still 32 $((H - 32))
still_shot light_ok "$drawing"
expect_as "$drawing" "light-table setup OK"

# --- "Sure!" on the about screen.
xdotool key --window "$win" F11
nudge
until_over_drawing "the about screen"
click_still $((W - 32)) $((H - 32))
still_shot about_sure "$drawing"
expect_as "$drawing" "about Sure!"

# --- A held press on "Clear Blue" opens its option pop-up while the pen
# rests. The pop-up is known by its top edge, dark blue over lavender at
# (468, 493): where its captions come, panel 1's icons alone already show
# more than two colours.
xdotool mousemove --window "$win" 528 540
sleep 0.2
xdotool mousedown --window "$win" 1
sleep 1
shots_until popup_open || true
captions=$(convert "$shot" -crop 80x16+400+532 +repage -unique-colors -format "%w" info:)
keep_shot popup
xdotool mousemove --window "$win" 528 545
sleep 0.1
xdotool mouseup --window "$win" 1
popup_open && [ "$captions" -gt 2 ] || failures="$failures
  no option pop-up after the held press"
[ -z "$failures" ] || fail "the screen stayed behind:$failures"

nudge
quit_program
echo "screen keeps up: all checks passed"
