#!/usr/bin/env bash
# The real loop under Xvfb sleeps while nothing happens in the drawing mode
# and wakes at once for input. An open sound device with nothing to play
# sleeps too: SDL's dummy driver stands in for a sound card. The idle time
# measured is VEL_IDLE_SECONDS (5 unless given).
source "$(dirname "$0")/lib.sh"
start_x

idle_s=${VEL_IDLE_SECONDS:-5}
export SDL_AUDIODRIVER=dummy
lay_out_shell_install
launch
xdotool mousemove --window "$win" 200 200
wait_line "$E2E_TMP/out.txt" "pointer 200 200" || fail "no first pointer move"
if grep -q "Unable to open audio" "$E2E_TMP/err.txt"; then
  cat "$E2E_TMP/err.txt"
  fail "the dummy sound device did not open"
fi
sleep 0.5

# Each sleep and wake of a thread is one voluntary context switch: the main
# thread's, and those of every thread of the process (the audio thread's
# among them, all_switches).
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/task/$pid/status"; }
before=$(switches)
before_all=$(all_switches)
sleep "$idle_s"
after=$(switches)
after_all=$(all_switches)
wakes=$((after - before))
wakes_all=$((after_all - before_all))
echo "idle: $wakes wake-ups of the main thread, $wakes_all of the whole process in $idle_s s"
[ "$wakes" -le $((5 * idle_s)) ] || fail "the idle loop woke $wakes times in $idle_s s"
[ "$wakes_all" -lt $((5 * idle_s)) ] || fail "the idle process woke $wakes_all times in $idle_s s"

# Input ends the sleep.
xdotool mousemove --window "$win" 321 123
wait_line "$E2E_TMP/out.txt" "pointer 321 123" || fail "input did not wake the loop"

close_window "$win"
expect_exit0
echo "idle wait: all checks passed"
