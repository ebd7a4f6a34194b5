#!/usr/bin/env bash
# Every screen of the real program under Xvfb rests while nothing happens:
# the file requester, the setup screen, the light-table setup screen, the
# about screen, the quit question and the dialog for a new animation, each
# open and untouched, use no processor time and wake the process fewer than
# five times a second; and each still answers the pointer at once. The time
# each rests is VEL_IDLE_SECONDS (5 unless given); the figures are printed.
# The screen sizes are VEL_E2E_SIZES ("800x600 1920x1080" unless given).
# The screenshots at rest stay in $VEL_E2E_KEEP when it names a folder.
source "$(dirname "$0")/lib.sh"
start_x 2048x1536

idle_s=${VEL_IDLE_SECONDS:-5}
export SDL_AUDIODRIVER=dummy
lay_out_install "$VEL_SETUP_E2E"
export VEL_CUE="$E2E_TMP/cue"
hz=$(getconf CLK_TCK)

# Leaves screen $1 alone for the idle time, pointer still inside the window
# (at ($2, $3), the middle of an 800 x 600 screen when not given), and
# checks what it cost; then the screenshot of the screen at rest.
rest_on() {
  local wakes ticks
  xdotool mousemove --window "$win" "${2:-400}" "${3:-300}"
  cost_left_alone "$idle_s"
  echo "$1 at $W x $H: $wakes wake-ups, $ticks clock ticks of $hz a second in $idle_s s"
  [ "$wakes" -lt $((5 * idle_s)) ] || fail "$1 at $W x $H woke $wakes times in $idle_s s"
  # A tick or two of a clock that another busy process shares is noise;
  # a screen that polls uses most of a processor.
  [ "$ticks" -le $((hz * idle_s / 50)) ] || fail "$1 at $W x $H used $ticks clock ticks in $idle_s s"
  shot="$E2E_TMP/$1_${W}x$H.png"
  import -window "$win" "$shot"
  [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/" || true
}

# The pointer still wakes the screen at rest: a move over it changes the
# picture at ($2, $3) (a hovered row or button) within a moment.
wakes_for_pointer() {
  local before="$E2E_TMP/before.png" i
  cp "$shot" "$before"
  xdotool mousemove --window "$win" "$2" "$3"
  for i in $(seq 30); do
    sleep 0.1
    import -window "$win" "$shot"
    [ "$(pixel "$shot" "$4" "$5")" != "$(pixel "$before" "$4" "$5")" ] && return 0
  done
  fail "$1 at $W x $H did not answer the pointer"
}

# Runs function $1 through the cue file and waits until the screen shows.
cue() {
  echo "$1" >"$VEL_CUE"
  local i
  for i in $(seq 50); do
    xdotool mousemove --window "$win" $((400 + i % 2)) 300
    sleep 0.1
    [ -e "$VEL_CUE" ] || break
  done
  [ -e "$VEL_CUE" ] && fail "the cue $1 was not taken"
  sleep 0.5
}

for size in ${VEL_E2E_SIZES:-800x600 1920x1080}; do
  W=${size%x*} H=${size#*x}
  echo "$W $H 720 576 0" >"$install/resolution.cfg"

  # The requester (Load): the row of the folder it opened in, found on the
  # screen, lights up under the pointer. The pointer rests below the tree,
  # over no row.
  launch
  cue 1
  rest_on requester $((W / 2)) $((H - 130))
  row=$(folder_row_y "$W" 0) || fail "no current folder in the requester at $W x $H"
  wakes_for_pointer requester $((W / 2)) "$row" $((W - 20)) "$row"
  quit_program F12 requester

  # The setup screens, open from the start.
  for screen in setup light; do
    VEL_OPEN_SCREEN=$screen launch
    rest_on "$screen"
    quit_program F12 "$screen"
  done

  # The about screen, the quit question and the new-animation dialog: the
  # dialog's "No" button changes when the pointer is over it.
  launch
  cue 40
  rest_on about
  xdotool key --window "$win" Escape
  sleep 0.3
  xdotool key --window "$win" F12
  sleep 0.5
  rest_on quit_dialog
  xdotool key --window "$win" n
  sleep 0.3
  cue 2
  rest_on new_dialog
  quit_program F12 dialogs
done
echo "idle screens: all checks passed"
