#!/usr/bin/env bash
# A sound track chosen in the requester plays with the animation: the
# program runs on SDL's disk audio driver, whose file holds what the device
# was given. Until playback starts the device hears silence (and, parked
# while nothing plays, soon nothing at all); while the animation plays it
# hears the WAV file's samples; once it stops the device is parked again.
source "$(dirname "$0")/lib.sh"
start_x
tone_on_disk_audio
start_program
frames_and_tone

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
