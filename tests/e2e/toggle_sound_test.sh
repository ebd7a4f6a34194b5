#!/usr/bin/env bash
# F8 switches the sound off and on while the animation plays: on SDL's disk
# audio driver the device file falls silent after the first press and hears
# the sound's samples again after the second.
source "$(dirname "$0")/lib.sh"
start_x
tone_on_disk_audio
start_program
frames_and_tone

# Frames the device is given over the next $1 pointer nudges (about 0.4 s
# each), as levels prints them.
heard_over() {
  local from i
  from=$(stat -c %s "$device")
  for i in $(seq "$1"); do nudge; done
  levels "$from" "$(stat -c %s "$device")"
}

xdotool key --window "$win" 4
nudge; nudge
read -r hi lo loud <<<"$(heard_over 3)"
echo "playing: $hi frames high, $lo low, $loud not silent"
[ "$hi" -gt 1000 ] && [ "$lo" -gt 1000 ] || fail "the sound did not play"

key F8
import -window root "$shot"
keep_shot muted
read -r hi lo loud <<<"$(heard_over 3)"
echo "after F8: $loud frames not silent"
[ "$loud" = "0" ] || fail "the device heard $loud frames after F8"

key F8
nudge
read -r hi lo loud <<<"$(heard_over 3)"
echo "after F8 again: $hi frames high, $lo low, $loud not silent"
[ "$hi" -gt 1000 ] && [ "$lo" -gt 1000 ] || fail "the sound did not come back"

key Escape
quit_program
echo "PASS"
