#!/usr/bin/env bash
# The real loop under Xvfb sleeps while nothing happens in the drawing mode
# and wakes at once for input.
source "$(dirname "$0")/lib.sh"
start_x

lay_out_shell_install
launch
xdotool mousemove --window "$win" 200 200
wait_line "$E2E_TMP/out.txt" "pointer 200 200" || fail "no first pointer move"
sleep 0.5

# Each sleep and wake of the main thread is one voluntary context switch.
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/task/$pid/status"; }
before=$(switches)
sleep 3
after=$(switches)
wakes=$((after - before))
echo "idle: $wakes wake-ups in 3 s"
[ "$wakes" -le 15 ] || fail "the idle loop woke $wakes times in 3 s"

# Input ends the sleep.
xdotool mousemove --window "$win" 321 123
wait_line "$E2E_TMP/out.txt" "pointer 321 123" || fail "input did not wake the loop"

close_window "$win"
expect_exit0
echo "idle wait: all checks passed"
