#!/usr/bin/env bash
# A name typed fast, as a quick typist types, into the save requester's
# name field at 800 x 600: capitals and underscores, Shift going down and up
# between the keys at 4 ms a key, come out as typed and the animation is
# saved under exactly that name. One Esc closes the save requester, its
# name field holding the caret. The keys go to the window under the
# pointer as the keyboard's own do (Shift pressed and let go as a key),
# and the pointer stays still throughout.
source "$(dirname "$0")/lib.sh"
start_x 800x600

start_program

anims="$install/Scratch/anims"
name="Fast_Name_A1"

# Shots, with the pointer left where it is, until the requester's rows are
# there (-gt) or gone (-lt); the limit of 30 seconds only ends a wait for
# rows that never come or go.
rows_still() {
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    import -window "$win" "$shot" 2>/dev/null || true
    [ "$(tree_pixels)" "$1" 100 ] && return 0
    sleep 0.1
  done
  return 1
}

# The pointer over the sheet, where the keys then go; it stays there.
xdotool mousemove --window "$win" 400 300
sleep 0.3

# The first Ctrl+S of an animation without a name opens the save requester
# with the caret in the name field; one Esc closes it.
xdotool key ctrl+s
rows_still -gt || fail "Ctrl+S did not open the save requester"
xdotool key Escape
rows_still -lt || fail "one Esc did not close the save requester"

xdotool key ctrl+s
rows_still -gt || fail "Ctrl+S did not open the save requester again"
xdotool key --repeat 20 --delay 4 BackSpace
xdotool type --delay 4 "$name"
xdotool key Return
for _ in $(seq 100); do
  [ -e "$anims/$name.KEL" ] && break
  sleep 0.1
done
[ -e "$anims/$name.KEL" ] || fail "not saved as $name.KEL: $(ls "$anims")"
saved=$(find "$anims" -maxdepth 1 -iname "*.KEL" -printf "%f\n")
[ "$saved" = "$name.KEL" ] || fail "saved files: $saved"
rows_still -lt || fail "the requester stayed open after the save"

quit_program
echo "PASS"
