#!/usr/bin/env bash
# The real program under Xvfb runs a long job the user started the same way
# wherever the pointer is: Clear All of 1000 frames, chosen in the option
# pop-up of the Clear icon, ends without further input when the pointer
# leaves the window at once as when it stays still inside, in as many
# ticks, and the loop never rests while the job runs. The program reports
# the job's ticks and the loop's rests itself (VEL_REPORT_JOBS); the job's
# time each way is printed, not judged.
source "$(dirname "$0")/lib.sh"
start_x

export SDL_AUDIODRIVER=dummy VEL_REPORT_JOBS=1
lay_out_install "$VEL_SETUP_E2E"
launch
jobs_file="$E2E_TMP/out.txt"

# Waits for the end of job number $1 (counted from the start) and prints
# how long it ran in milliseconds, its ticks and the milliseconds the loop
# rested meanwhile, or "none" when it did not end. The limit only ends a
# wait for a job that never ends.
job_report() {
  local i
  for i in $(seq 600); do
    [ "$(grep -c "^job ended" "$jobs_file")" -ge "$1" ] && break
    sleep 0.1
  done
  awk -v n="$1" '/^job began/ {b++; if (b == n) t0 = $4}
    /^job ended/ {e++; if (e == n) {print int(($4 - t0) / 1000), $6, $9; found = 1}}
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
[ "$(job_report 1)" != none ] || fail "no frames were added"
jobs_done=1

# A point of the display outside the window.
IFS=, read -r wx wy ww wh <<<"$(geometry)"
out_x=$((wx + ww + 100))
out_y=$((wy + wh + 100))
[ "$out_x" -lt 1280 ] && [ "$out_y" -lt 1024 ] || fail "no room outside the window: $(geometry)"

# Clear All: the Clear icon (the bottom panel's red cross) held until its
# pop-up opens, the pen down and to the left onto "All", and lifted there;
# then the pointer stays ($1 = inside) or leaves the window (outside). Sets
# report to the job's report.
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
  report=$(job_report "$jobs_done")
}

ticks_each=""
for way in inside outside inside outside; do
  clear_all "$way"
  [ "$report" != none ] || fail "Clear All with the pointer $way did not end"
  read -r ms ticks rested <<<"$report"
  echo "Clear All of 1000 frames, pointer $way: $ms ms, $ticks ticks, rested $rested ms"
  [ "$rested" = 0 ] || fail "the loop rested $rested ms during Clear All with the pointer $way"
  [ -n "$ticks_each" ] || ticks_each=$ticks
  [ "$ticks" = "$ticks_each" ] ||
    fail "Clear All took $ticks ticks with the pointer $way, $ticks_each before"
  sleep 0.3
done

xdotool mousemove --window "$win" 600 300
quit_program
echo "long job with the pointer outside: all checks passed"
