#!/usr/bin/env bash
# A sound track chosen in the requester plays with the animation: the
# program runs on SDL's disk audio driver, whose file holds what the device
# was given. Until playback starts the device hears silence (and, parked
# while nothing plays, soon nothing at all); while the animation plays it
# hears the WAV file's samples; once it stops the device is parked again.
source "$(dirname "$0")/lib.sh"
command -v sox >/dev/null || { echo "sox is not installed"; exit 77; }
start_x

# A square wave at half of full scale: its two levels survive the device's
# resampling, so they can be counted in what the device wrote.
install="$E2E_TMP/install"
mkdir -p "$install/Scratch/misc"
sox -R -D -q -n -r 22050 -c 2 -b 16 "$install/Scratch/misc/tone.wav" synth 2 square 10 vol 0.5 ||
  fail "sox"
device="$E2E_TMP/device.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$device"
start_program

# Frames of the device file from byte $1 on: how many hold the upper and
# the lower level of the square wave, and how many are not silent.
levels() {
  tail -c +$(($1 + 1)) "$device" | od -An -v -td2 -w4 |
    awk '{ if ($1 > 15000 && $1 < 17500) hi++; if ($1 < -15000 && $1 > -17500) lo++;
           if ($1 != 0 || $2 != 0) loud++ }
         END { printf "%d %d %d\n", hi + 0, lo + 0, loud + 0 }'
}

# Twenty more frames: 1.7 s of animation at 12.5 frames a second.
xdotool key --window "$win" --repeat 20 --delay 30 Insert
nudge

# Load Sound is the sixth icon of the top panel.
click 224 44
until_tree || fail "Load Sound did not open the requester"
keep_shot load_sound
click 200 589
type_text "tone.wav"
key Return
until_drawing || { cat "$E2E_TMP/out.txt"; fail "the requester did not close after loading"; }

# Loaded and stopped: whatever the device heard is silence.
sleep 0.5
before=$(stat -c %s "$device")
read -r hi lo loud <<<"$(levels 0)"
[ "$loud" = "0" ] || fail "the device heard $loud frames before playback"

# Play the animation in a loop for about two seconds, then stop it.
xdotool key --window "$win" 4
for _ in $(seq 10); do nudge; done
key Escape
sleep 0.5
read -r hi lo loud <<<"$(levels "$before")"
echo "while playing: $hi frames high, $lo low, $loud not silent"
[ "$hi" -gt 5000 ] && [ "$lo" -gt 5000 ] || fail "the sound's samples were not heard"

# Stopped: the device is parked; it hears nothing more.
sleep 0.5
after=$(stat -c %s "$device")
sleep 0.5
later=$(stat -c %s "$device")
read -r hi lo loud <<<"$(levels "$after")"
[ "$loud" = "0" ] || fail "the device heard $loud frames after playback stopped"
[ "$later" = "$after" ] || fail "the device ran on after playback stopped ($after, then $later bytes)"

quit_program
grep -q "Sound loaded" "$E2E_TMP/out.txt" || { cat "$E2E_TMP/out.txt"; fail "no load reported"; }
grep -q "Cannot load" "$E2E_TMP/out.txt" && fail "the load reported an error"
echo "PASS"
