#!/usr/bin/env bash
# The real program under Xvfb runs a long job the user started at the same
# speed wherever the pointer is: Clear All of 1000 frames, chosen in the
# option pop-up of the Clear icon, takes at most 1.2 times as long when the
# pointer leaves the window at once as when it stays still inside. The job's
# first and last ticks are timed by the program itself (VEL_REPORT_JOBS);
# each way is timed five times, alternately, and the fastest of each
# counts, as a busy machine only makes a run slower.
source "$(dirname "$0")/lib.sh"
start_x

export SDL_AUDIODRIVER=dummy VEL_REPORT_JOBS=1
lay_out_install "$VEL_SETUP_E2E"
launch
jobs_file="$E2E_TMP/out.txt"

# Waits for the end of job number $1 (counted from the start) and prints
# how long it ran, in milliseconds.
job_ms() {
  local i
  for i in $(seq 600); do
    [ "$(grep -c "^job ended" "$jobs_file")" -ge "$1" ] && break
    sleep 0.1
  done
  awk -v n="$1" '/^job began/ {b++; if (b == n) t0 = $4}
    /^job ended/ {e++; if (e == n) {print int(($4 - t0) / 1000); found = 1}}
    END {if (!found) print "none"}' "$jobs_file"
}

# 1000 frames: the frame count field at the bottom bar's left, 1000 typed.
xdotool mousemove --window "$win" 40 595
sleep 0.2
xdotool click 1
sleep 0.3
xdotool type --window "$win" --delay 50 1000
sleep 0.2
xdotool key --window "$win" Return
[ "$(job_ms 1)" != none ] || fail "no frames were added"
jobs_done=1

# A point of the display outside the window.
IFS=, read -r wx wy ww wh <<<"$(geometry)"
out_x=$((wx + ww + 100))
out_y=$((wy + wh + 100))
[ "$out_x" -lt 1280 ] && [ "$out_y" -lt 1024 ] || fail "no room outside the window: $(geometry)"

# Clear All: the Clear icon (the bottom panel's red cross) held until its
# pop-up opens, the pen down and to the left onto "All", and lifted there;
# then the pointer stays ($1 = inside) or leaves the window (outside). Sets
# ms to the job's time.
clear_all() {
  xdotool mousemove --window "$win" 560 540
  sleep 0.1
  xdotool mousedown 1
  sleep 0.8
  xdotool mousemove --window "$win" 530 560
  sleep 0.1
  xdotool mousemove --window "$win" 490 580
  sleep 0.3
  if [ "$1" = inside ]; then
    xdotool mouseup 1
  else
    xdotool mouseup 1 mousemove "$out_x" "$out_y"
  fi
  jobs_done=$((jobs_done + 1))
  ms=$(job_ms "$jobs_done")
}

best_inside=""
best_outside=""
for way in inside outside inside outside inside outside inside outside inside outside; do
  clear_all "$way"
  [ "$ms" != none ] || fail "Clear All with the pointer $way did not end"
  echo "Clear All of 1000 frames, pointer $way: $ms ms"
  if [ "$way" = inside ]; then
    [ -z "$best_inside" ] || [ "$ms" -lt "$best_inside" ] && best_inside=$ms
  else
    [ -z "$best_outside" ] || [ "$ms" -lt "$best_outside" ] && best_outside=$ms
  fi
  sleep 0.3
done
echo "fastest: inside $best_inside ms, outside $best_outside ms"
[ $((best_outside * 10)) -le $((best_inside * 12)) ] ||
  fail "Clear All took $best_outside ms with the pointer outside, $best_inside ms inside"

xdotool mousemove --window "$win" 600 300
quit_program
echo "long job with the pointer outside: all checks passed"
