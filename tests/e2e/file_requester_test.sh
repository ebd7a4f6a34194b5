#!/usr/bin/env bash
# The file requester under Xvfb: Ctrl+O shows it with the folder tree, the
# current folder highlighted; Ctrl+S (no quick save yet) opens Save as, a
# one-layer file saved there is found by Load and loads.
source "$(dirname "$0")/lib.sh"
start_x

start_program
shot="$E2E_TMP/shot.png"
keep() { [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/$1.png" || true; }

# The loop ticks on input: a small pointer move after each key.
nudge() {
  sleep 0.2
  xdotool mousemove --window "$win" 701 301
  sleep 0.1
  xdotool mousemove --window "$win" 700 300
  sleep 0.1
}
key() { xdotool key --window "$win" "$1"; nudge; }
type_text() { xdotool type --window "$win" --delay 80 "$1"; nudge; nudge; }
click() {
  xdotool mousemove --window "$win" "$1" "$2"; sleep 0.1
  xdotool click 1; nudge
}
# Pixels of the current-folder row colour (99,122,168) in the last shot.
tree_pixels() { [ -s "$shot" ] || { echo 0; return; }
  convert "$shot" -depth 8 txt:- | grep -c "(99,122,168)" || true; }
until_tree() { for _ in $(seq 50); do
  import -window "$win" "$shot" 2>/dev/null || true
  [ "$(tree_pixels)" -gt 100 ] && return 0
  nudge
done; return 1; }
until_drawing() { for _ in $(seq 50); do
  import -window "$win" "$shot" 2>/dev/null || true
  [ "$(tree_pixels)" -lt 100 ] && return 0
  nudge
done; return 1; }

key ctrl+o
until_tree || fail "Ctrl+O did not show the folder tree"
keep requester_load
key Escape
until_drawing || fail "Esc did not close the requester"

# Save as (Ctrl+S without a quick-save target): type VEL, a name, Return.
key ctrl+s
until_tree || fail "Ctrl+S did not open the requester"
click 535 497            # the "VEL" type box
click 200 589            # the name field
for _ in $(seq 12); do key BackSpace; done
type_text "e2ewalk"
key Return
for _ in $(seq 50); do [ -f "$install/Scratch/anims/e2ewalk.VEL" ] && break; nudge; done
[ -f "$install/Scratch/anims/e2ewalk.VEL" ] || { cat "$E2E_TMP/out.txt"; fail "nothing saved"; }
until_drawing || fail "the requester did not close after saving"

# Load finds it: the name typed in the name field.
key ctrl+o
until_tree || fail "Ctrl+O did not show the requester again"
keep requester_listed
click 200 589
type_text "e2ewalk"
key Return
# The caption shows the loaded file's name (the save showed it without
# its extension).
loaded() { case "$(xdotool getwindowname "$win")" in e2ewalk.VEL*) return 0 ;; esac; return 1; }
for _ in $(seq 50); do loaded && break; nudge; done
loaded || fail "not loaded: $(xdotool getwindowname "$win")"
grep -q "Cannot load" "$E2E_TMP/out.txt" && fail "load reported an error"

close_window "$win"
xdotool key --window "$win" y
for i in 1 2 3; do
  sleep 0.1
  xdotool mousemove --window "$win" $((300 + i)) 300 2>/dev/null || true
done
code=$(wait_exit "$pid" 20)
[ "$code" = "0" ] || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "exit code $code"; }
echo "PASS"
