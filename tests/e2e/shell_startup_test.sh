#!/usr/bin/env bash
# The real start-up, loop and exit under Xvfb, driving a test program in
# place of the central object.
source "$(dirname "$0")/lib.sh"
start_x

lay_out_shell_install

# --- a normal run: window, palette, close box, resolution.cfg
launch
shot_until "$win" "$E2E_TMP/shot.png" 75 300 "16,239,16" || true
size=$(identify -format "%wx%h" "$E2E_TMP/shot.png")
[ "$size" = "800x600" ] || fail "window is $size"
# Band 0 shows palette index 0, band 1 index 16: red = index, green = 255 - index.
[ "$(pixel "$E2E_TMP/shot.png" 25 300)" = "0,255,0" ] || fail "band 0: $(pixel "$E2E_TMP/shot.png" 25 300)"
[ "$(pixel "$E2E_TMP/shot.png" 75 300)" = "16,239,16" ] || fail "band 1: $(pixel "$E2E_TMP/shot.png" 75 300)"
[ "$(pixel "$E2E_TMP/shot.png" 790 10)" = "240,15,240" ] || fail "band 15: $(pixel "$E2E_TMP/shot.png" 790 10)"
xdotool getwindowname "$win" | grep -q "Untitled - Velloma 4.0 TEST" || fail "caption"
# Without a tablet the mouse drives the pointer and the pen; keys reach the queue.
xdotool mousemove --window "$win" 123 234
sleep 0.2
xdotool mousedown 1
sleep 0.2
xdotool mouseup 1
xdotool key --window "$win" a
xdotool key --window "$win" KP_8
sleep 0.3
wait_line "$E2E_TMP/out.txt" "pointer 123 234 down 0" || fail "pointer move: $(grep pointer "$E2E_TMP/out.txt" | tail -3)"
wait_line "$E2E_TMP/out.txt" "pointer 123 234 down 1 pressure 255" || fail "mouse button"
wait_line "$E2E_TMP/out.txt" "^key 30$" || fail "key a"
wait_line "$E2E_TMP/out.txt" "^key 200$" || fail "keypad 8"
close_window "$win"
expect_exit0
[ "$(cat "$install/resolution.cfg")" = "800 600 720 576 0" ] || fail "resolution.cfg: $(cat "$install/resolution.cfg")"
grep -q "No resolution file. Using defaults" "$E2E_TMP/out.txt" || fail "defaults line"
for line in "VEL starting up..." "debug test 0" "debug test 0a" "debug test 1" "debug test 2" "debug test 3"; do
  grep -qx "$line" "$E2E_TMP/out.txt" || fail "missing line: $line"
done
[ -d "$install/vel_projects/Scratch/layout" ] || fail "starter folders"

# --- a resized window is what the next start uses; sizes past the limits are clamped
(cd "$install" && ./vel >"$E2E_TMP/out.txt" 2>&1) &
pid=$!
win=$(wait_window "Velloma") || fail "no window (resize run)"
sleep 0.3
xdotool windowsize "$win" 1000 700
sleep 0.5
close_window "$win"
wait_exit "$pid" 20
[ "$code" = "0" ] || fail "exit code $code after resize"
[ "$(cat "$install/resolution.cfg")" = "1000 700 720 576 0" ] || fail "after resize: $(cat "$install/resolution.cfg")"

# --- sizes outside their limits end the start with a failure code, named
# as they were read (a field reads four characters at most) beside the
# file's line, cut when long
nines=$(printf '%0100000d' 0 | tr 0 9)
refused=(
  "799 600 720 576 0|/install/resolution.cfg: a screen of 799 x 600 and a sheet of 720 x 576 were read from \"799 600 720 576 0\"; a screen may be 800 to 3000 wide"
  "800 600 20000 20000 0|/install/resolution.cfg: a screen of 800 x 600 and a sheet of 2000 x 0 were read from \"800 600 20000 20000 0\";"
  "123456789012|/install/resolution.cfg: a screen of 1234 x 5678 and a sheet of 9012 x 576 were read from \"123456789012\";"
  "0x300 600 720 576 0|/install/resolution.cfg: a screen of 48 x 0 and a sheet of 600 x 720 were read from \"0x300 600 720 576 0\";"
  "$nines|/install/resolution.cfg: a screen of 9999 x 9999 and a sheet of 9999 x 9999 were read from \"${nines:0:60}...\";"
)
for row in "${refused[@]}"; do
  sizes=${row%%|*}
  shown=${sizes:0:80}
  echo "$sizes" >"$install/resolution.cfg"
  run_to_end
  [ "$code" = "2" ] || fail "invalid params $shown: exit $code"
  grep -qF "${row#*|}" "$E2E_TMP/out.txt" ||
    fail "invalid params $shown: $(cat "$E2E_TMP/out.txt")"
  grep -q "debug test 0a" "$E2E_TMP/out.txt" && fail "the start went on past the refused sizes $shown"
done
rm "$install/resolution.cfg"

# --- a folder in place of resolution.cfg: named with what is wrong, the
# defaults serve, and the sizes cannot be kept at the end
mkdir "$install/resolution.cfg"
launch
grep -q "resolution.cfg cannot be read: It is a folder, not a file. Using defaults" "$E2E_TMP/err.txt" ||
  fail "folder in place of resolution.cfg: $(cat "$E2E_TMP/err.txt")"
grep -q "No resolution file" "$E2E_TMP/out.txt" && fail "a folder is not a missing file"
close_window "$win"
wait_exit "$pid" 20
[ "$code" = "255" ] || fail "folder resolution.cfg exit $code"
rmdir "$install/resolution.cfg"

# --- the graphics system cannot start: -1
run_to_end SDL_VIDEODRIVER=nosuchdriver
[ "$code" = "255" ] || fail "graphics failure exit $code"
grep -q "Couldn't initialize SDL" "$E2E_TMP/out.txt" || fail "graphics failure message"

# --- no marker anywhere: the message box, then -1
nomarker="$E2E_TMP/nomarker"
mkdir -p "$nomarker/bin" "$nomarker/elsewhere"
cp "$VEL_SHELL_E2E" "$nomarker/bin/vel"
(cd "$nomarker/elsewhere" && PATH=/nonexistent ../bin/vel >"$E2E_TMP/out.txt" 2>&1) &
pid=$!
box=$(wait_window "^Velloma$") || fail "no message box"
sleep 0.3
import -window "$box" "$E2E_TMP/box.png"
[ "$(identify -format "%wx%h" "$E2E_TMP/box.png")" = "445x280" ] || fail "message box size"
xdotool mousemove --window "$box" 50 250 click 1
wait_exit "$pid" 20
[ "$code" = "255" ] || fail "missing marker exit $code"

# --- without a display the message is printed instead
(cd "$nomarker/elsewhere" && env -u DISPLAY PATH=/nonexistent ../bin/vel >"$E2E_TMP/out.txt" 2>&1) && code=0 || code=$?
[ "$code" = "255" ] || fail "missing marker without display exit $code"
grep -q "VELMAIN ERROR 7: vel" "$E2E_TMP/out.txt" || fail "message printed"

echo "shell start-up: all checks passed"
