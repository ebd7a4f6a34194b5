#!/usr/bin/env bash
# The real program under Xvfb ends at once when the quit question is
# answered with the pointer still: a click on Yes (the question asked by F12,
# or by the close box), and the Y key held down. Nothing moves after the
# answer, and the program must end without further input, with exit code 0.
# How long it took is printed; the wait for the end has a limit only so that
# a program that never ends fails instead of hanging (ample for a busy
# machine and a sanitized build).
source "$(dirname "$0")/lib.sh"
start_x

export SDL_AUDIODRIVER=dummy
install="$E2E_TMP/install"
lay_out_install

# Milliseconds on a steady clock.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits, nothing moving, for the program to end after an answer given at
# $1 ms; fails naming the way $2 when it is still running after 20 s (it is
# then let go by a pointer move, to tell an end that waited for input from
# no end).
ends_without_input() {
  local i waited
  for i in $(seq 2000); do
    kill -0 "$pid" 2>/dev/null || break
    [ $(($(now_ms) - $1)) -gt 20000 ] && break
    sleep 0.01
  done
  waited=$(($(now_ms) - $1))
  if kill -0 "$pid" 2>/dev/null; then
    xdotool mousemove --window "$win" 10 10 2>/dev/null || true
    sleep 1
    local after="and still running after a pointer move"
    kill -0 "$pid" 2>/dev/null || after="and ended only after a pointer move"
    kill -9 "$pid" 2>/dev/null || true
    fail "$2: the program was still running ${waited} ms after the answer, $after"
  fi
  wait_exit "$pid" 1
  [ "$code" = "0" ] || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "$2: exit code $code"; }
  echo "$2: ended ${waited} ms after the answer"
}

# Asks the quit question with $1 (a key, or "close" for the close box) and
# waits until it shows.
ask() {
  if [ "$1" = close ]; then
    close_window "$win"
  else
    before_question
    xdotool key --window "$win" "$1"
  fi
  until_question || fail "$1: the quit question did not show"
}

# The question is 220 x 150 in the middle of the 800 x 600 screen; Yes is its
# left button.
yes_x=327
yes_y=320

for way in F12 close; do
  launch
  xdotool mousemove --window "$win" 600 400
  sleep 0.2
  ask "$way"
  xdotool mousemove --window "$win" "$yes_x" "$yes_y"
  sleep 0.5
  t=$(now_ms)
  xdotool click 1
  ends_without_input "$t" "$way, Yes clicked"
done

# Y held down: the program ends while the key is still down.
launch
xdotool mousemove --window "$win" 600 400
sleep 0.2
ask F12
t=$(now_ms)
xdotool keydown --window "$win" y
ends_without_input "$t" "F12, Y held"
xdotool keyup y 2>/dev/null || true

echo "quit with the pointer still: all checks passed"
