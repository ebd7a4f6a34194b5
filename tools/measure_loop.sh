#!/usr/bin/env bash
# Measures the drawing mode under Xvfb: wake-ups and processor time while
# idle, and how many pointer events of a fast drag the program handles and
# how far behind it falls.
#
#   VEL_INSTALL_DIR=build/install tools/measure_loop.sh [idle seconds] [drag seconds]
#
# For each screen size (VEL_MEASURE_SIZES, "1920x1080 3000x2500" when not
# set) the program is started with
# VEL_LOOP_STATS set, so that it prints "caught up N T" (input events so far,
# wall-clock ms) whenever it is about to sleep after input, and its totals at
# exit. Idle figures come from /proc: the main thread's context switches
# (each sleep and wake is one voluntary switch) and the process's CPU time.
# The drag sends pointer moves with the button held at about 200 a second
# through xdotool; the lag is the time from the last move sent to the moment
# the program had handled it and was waiting again.
set -euo pipefail
IDLE_S=${1:-20}
DRAG_S=${2:-5}
RATE=200
: "${VEL_INSTALL_DIR:?set VEL_INSTALL_DIR to the built installation folder}"
TMP=$(mktemp -d /tmp/vel_measure.XXXXXX)
XVFB_PID=""
VEL_PID=""
cleanup() {
  [ -n "$VEL_PID" ] && kill "$VEL_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$TMP"

Xvfb -displayfd 3 -screen 0 3200x2600x24 -nolisten tcp 3>"$TMP/display" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$TMP/display")"

ticks_of() { # utime + stime of /proc/$1/stat (clock ticks)
  awk '{print $14 + $15}' "/proc/$1/stat"
}
switches_of() { # voluntary and involuntary switches of the main thread
  awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v, n}' \
    "/proc/$1/task/$1/status"
}
now_ms() { date +%s%3N; }

measure() {
  local w=$1 h=$2
  local inst="$TMP/inst_${w}x$h"
  mkdir -p "$inst"
  cp -r "$VEL_INSTALL_DIR/vel" "$VEL_INSTALL_DIR/magicvel40.txt" "$VEL_INSTALL_DIR/gfx" "$inst/"
  echo "$w $h 720 576 0" >"$inst/resolution.cfg"
  (cd "$inst" && VEL_LOOP_STATS=1 exec ./vel >"$inst/out.txt" 2>"$inst/err.txt") &
  VEL_PID=$!
  local win=""
  for _ in $(seq 200); do
    win=$(xdotool search --name "Velloma" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || { cat "$inst/out.txt" "$inst/err.txt"; echo "no window"; exit 1; }
  xdotool mousemove --window "$win" 400 300
  sleep 2

  # --- idle
  local hz t0 t1 s0 s1
  hz=$(getconf CLK_TCK)
  t0=$(ticks_of "$VEL_PID"); s0=$(switches_of "$VEL_PID")
  sleep "$IDLE_S"
  t1=$(ticks_of "$VEL_PID"); s1=$(switches_of "$VEL_PID")
  read -r v0 n0 <<<"$s0"
  read -r v1 n1 <<<"$s1"
  awk -v w="$w" -v h="$h" -v s="$IDLE_S" -v v=$((v1 - v0)) -v n=$((n1 - n0)) \
    -v cpu=$((t1 - t0)) -v hz="$hz" 'BEGIN {
      printf "%sx%s idle %d s: %.1f wake-ups/s (voluntary switches of the main thread), %d involuntary, CPU %.0f ms (%.2f%%)\n",
        w, h, s, v / s, n, cpu * 1000 / hz, cpu * 100 / hz / s }'

  # --- a drag at about RATE moves a second, the button held
  local n=$((DRAG_S * RATE)) args="" i x y
  # xdotool spends nearly two milliseconds per move; the pause makes up the rest.
  local pause
  pause=$(awk -v r="$RATE" 'BEGIN {p = 1 / r - 0.0018; if (p < 0) p = 0; printf "%.4f", p}')
  # Zigzags over the middle of the screen, where the sheet is.
  local cx=$((w / 2)) cy=$((h / 2))
  for i in $(seq "$n"); do
    x=$((cx - 300 + (i * 7) % 600))
    y=$((cy - 200 + (i * 3) % 400))
    args="$args mousemove --window $win $x $y sleep $pause"
  done
  xdotool mousemove --window "$win" $((cx - 300)) $((cy - 200)) mousedown 1
  sleep 0.5
  local before start end
  before=$(grep -E '^(caught up|handled)' "$inst/out.txt" | tail -n1 | awk '{print $(NF-1)}')
  before=${before:-0}
  t0=$(ticks_of "$VEL_PID")
  start=$(now_ms)
  # shellcheck disable=SC2086
  xdotool $args
  end=$(now_ms)
  sleep 3
  t1=$(ticks_of "$VEL_PID")
  xdotool mouseup 1
  # "handled N T" every hundredth event, "caught up N T" when the program
  # had handled everything and went to sleep.
  awk -v w="$w" -v h="$h" -v n="$n" -v start="$start" -v end="$end" -v before="$before" \
    -v cpu=$((t1 - t0)) -v hz="$hz" '
    /^(caught up|handled)/ {
      c = $(NF-1); t = $NF
      if (t <= end && c > atEnd) atEnd = c
      # Done when the last report of the window says it went to sleep with
      # everything handled (the X server may merge moves it could not pass on).
      if (t <= end + 3000 && c >= last) { last = c; done = /^caught up/; doneT = t }
    }
    END {
      secs = (end - start) / 1000
      if (atEnd < before) atEnd = before
      if (last < before) last = before
      printf "%sx%s drag: %d moves sent in %.2f s (%.0f/s); handled %d by the end of sending (%.0f/s), %d within 3 s after; ",
        w, h, n, secs, n / secs, atEnd - before, (atEnd - before) / secs, last - before
      if (done) printf "all received were handled and it slept %d ms after xdotool returned; ", doneT - end
      else printf "still behind 3 s after the last move; "
      printf "CPU %.0f ms\n", cpu * 1000 / hz
    }' "$inst/out.txt"

  # --- quit through the dialog; the totals are printed at exit
  xdotool key --window "$win" F12
  sleep 0.3
  # The program ends on the press; the release may find its window gone.
  xdotool keydown --window "$win" y
  xdotool keyup y 2>/dev/null || true
  for i in 1 2 3; do
    sleep 0.2
    xdotool mousemove --window "$win" $((300 + i)) 300 2>/dev/null || true
  done
  for _ in $(seq 100); do kill -0 "$VEL_PID" 2>/dev/null || break; sleep 0.1; done
  # A program still working through a backlog is stopped (SIGTERM would
  # only ask it to quit through its dialog).
  kill -9 "$VEL_PID" 2>/dev/null || true
  wait "$VEL_PID" 2>/dev/null || true
  VEL_PID=""
  grep '^loop stats' "$inst/out.txt" || true
}

for size in ${VEL_MEASURE_SIZES:-1920x1080 3000x2500}; do
  measure "${size%x*}" "${size#*x}"
done
