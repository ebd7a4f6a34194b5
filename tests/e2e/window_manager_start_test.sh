#!/usr/bin/env bash
# The scripts' start of openbox outlasts a busy server's refusal: openbox
# turned away on its first start (a stand-in that ends at once with
# openbox's message, then runs the real one) is started again and frames
# windows; one turned away on every start fails the start with that message
# after a few starts, not after the whole wait.
source "$(dirname "$0")/lib.sh"

stand_ins="$(cd "$(dirname "$0")/../stand_ins" && pwd)"
export VEL_WM_STAND_IN_DIR="$E2E_TMP/stand_in"
mkdir -p "$VEL_WM_STAND_IN_DIR"
starts() { wc -l <"$VEL_WM_STAND_IN_DIR/starts.$DISPLAY"; }

start_x 640x480
VEL_WM_STAND_IN=once PATH="$stand_ins:$PATH" start_openbox 2>"$E2E_TMP/once.err"
[ "$(starts)" = 2 ] || fail "turned away once: $(starts) starts, not 2"
grep -q "openbox ended before it framed a window (start 1): Openbox-Message: Failed to open the display" \
  "$E2E_TMP/once.err" || fail "turned away once: the restart was not told: $(cat "$E2E_TMP/once.err")"
[ "$(cat "/proc/$wm_pid/comm")" = openbox ] || fail "turned away once: no openbox runs"
echo "turned away once: framed after $(starts) starts"
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true

code=0
(VEL_WM_STAND_IN=never PATH="$stand_ins:$PATH" start_openbox) 2>"$E2E_TMP/never.err" || code=$?
[ "$code" != 0 ] || fail "turned away always: the start succeeded"
grep -q "FAIL: openbox ended before it framed a window, 5 starts; it said: Openbox-Message: Failed to open the display" \
  "$E2E_TMP/never.err" || fail "turned away always: $(cat "$E2E_TMP/never.err")"
[ "$(starts)" = 7 ] || fail "turned away always: $(($(starts) - 2)) starts, not 5"
echo "turned away always: $(tail -n 1 "$E2E_TMP/never.err")"
echo "PASS"
