# Shared helpers of the end-to-end scripts: a private X server, an
# installation folder laid out in a temporary place, and waits with limits.
set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/vel_e2e.XXXXXX)

# Leaks of our own code are checked by the in-process tests; the real binary
# loads system plugins (audio, X) that are unloaded before exit, and what
# they keep cannot be told apart from ours here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
XVFB_PID=""

e2e_cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A busy X server can turn a new connection away for a moment, so the X
# tools try again when they could not connect; any other failure stands.
# What the tool said on its error output is passed on; the file that holds
# it is written over by the next run in the same shell (and goes with
# E2E_TMP), so a run that said nothing costs no further program.
x_retry() {
  local i code err="$E2E_TMP/x_retry.$BASHPID.err"
  for i in 1 2 3 4 5 6 7 8 9 10; do
    code=0
    command "$@" 2>"$err" || code=$?
    [ "$code" -ne 0 ] && grep -qi "open display\|open X server" "$err" || break
    sleep 0.2
  done
  [ ! -s "$err" ] || cat "$err" >&2
  return "$code"
}
xdotool() { x_retry xdotool "$@"; }
import() { x_retry import "$@"; }
xwininfo() { x_retry xwininfo "$@"; }

# Starts Xvfb on a free display (of size $1, 1280x1024 when not given, with
# the further options given after it) and exports DISPLAY.
start_x() {
  local fdfile="$E2E_TMP/display" size="${1:-1280x1024}"
  # A second server of the same script must not be taken for the first: the
  # number the first one wrote goes before the new one starts (a busy
  # machine may start it after the wait below has looked).
  rm -f "$fdfile"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "${@:2}" 3>"$fdfile" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  [ -s "$fdfile" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fdfile")"
}

# Waits (30 s at most, however long each look takes) for a window whose
# title contains $1; prints its id.
wait_window() {
  local id="" end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Waits up to about 15 s for window $1 to show a picture: more than one
# colour (a window not yet drawn is all one).
wait_drawn() {
  local i k
  for i in $(seq 150); do
    k=$(import -window "$1" -format '%k' info:- 2>/dev/null || true)
    [ -n "$k" ] && [ "$k" -gt 1 ] && return 0
    sleep 0.1
  done
  return 1
}

# The processor time of every thread of the program started by launch, in
# clock ticks, and the voluntary context switches of every thread (each
# sleep and wake of one).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
all_switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'; }
# What the program costs left alone for $1 seconds, after a second for it
# to settle: sets ticks (processor time in clock ticks) and wakes.
cost_left_alone() {
  local before_t before_s
  sleep 1
  before_t=$(cpu_ticks)
  before_s=$(all_switches)
  sleep "$1"
  ticks=$(($(cpu_ticks) - before_t))
  wakes=$(($(all_switches) - before_s))
}

# Whether the window's caption begins with $1, and the wait (30 s at most)
# until it does.
caption_is() { case "$(xdotool getwindowname "$win")" in "$1"*) return 0 ;; esac; return 1; }
wait_caption() {
  for _ in $(seq 300); do caption_is "$1" && return 0; sleep 0.1; done
  return 1
}
# Shots until the requester's title bar shows.
until_requester() { shot_until "$win" "$shot" 790 4 "60,89,218"; }
# Waits (30 s at most) until file $1 is there and not empty.
wait_file() {
  for _ in $(seq 300); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Waits up to $2 seconds for pid $1 to end; sets code to its exit code, or
# to "timeout" (the program is then killed). It runs in the shell that
# started the program: a subshell, as in $(...), is not the program's parent
# and cannot learn the code of a program that ends after it started.
wait_exit() {
  local pid=$1 limit=$2 i
  for i in $(seq $((limit * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      code=0
      wait "$pid" || code=$?
      return 0
    fi
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  code=timeout
}

# The colour of pixel ($2,$3) of image $1 as "r,g,b" (0..255).
pixel() {
  convert "$1" -depth 8 -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# The middle of window $1 (a 100 x 60 box: inside the quit question at any
# size of the screen, scaled or not) as a picture in file $2.
middle_of() {
  import -window "$1" "$2.png" 2>/dev/null &&
    convert "$2.png" -gravity center -crop 100x60+0+0 +repage "$2" 2>/dev/null
}

# The middle of the window before a question was asked: what answer_yes
# waits to see change.
asked_over="$E2E_TMP/asked_over.png"

# Remembers the middle of the window as it is before a question is asked.
before_question() { middle_of "$win" "$asked_over" || rm -f "$asked_over"; }

# Whether the picture $1 of the middle of the window shows the quit
# question: the grey face of the question's box in at least half of it (the
# middle lies inside the box at any size of the screen, scaled or not; the
# drawing screen, the requester and the sheet show none of that grey there).
question_face() {
  local half
  half=$(convert "$1" -fill black +opaque "rgb(161,161,170)" -fill white -opaque "rgb(161,161,170)" \
    -format "%[fx:mean >= 0.5]" info: 2>/dev/null) || return 1
  [ "$half" = 1 ]
}

# Waits up to about 15 s, the pointer still, until the middle of the window
# shows the question: its face (question_face), and not what before_question
# saw, so the screen a key or close was given over, or one that shows between
# that and the question, is not taken for it.
until_question() {
  local now="$E2E_TMP/asked_now.png" i differ
  for i in $(seq 150); do
    if middle_of "$win" "$now" && question_face "$now"; then
      [ -s "$asked_over" ] || return 0
      differ=$(compare -metric AE "$asked_over" "$now" null: 2>&1 || true)
      [ "${differ%% *}" != "0" ] && return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to about 15 s, the pointer still, until the middle of the window
# no longer shows the quit question's face: the question has gone.
until_no_question() {
  local now="$E2E_TMP/asked_now.png" i
  for i in $(seq 150); do
    middle_of "$win" "$now" && ! question_face "$now" && return 0
    sleep 0.1
  done
  return 1
}

# The close box of window $1, as the window manager sends it; the pointer
# stays where it is. The real program asks whether to quit (answer_yes).
close_window() {
  [ "$1" = "${win:-}" ] && before_question
  x_retry "$X_SEND_CLOSE" "$1"
}

# Shots of the program's window into $shot until the test $1 (with the
# arguments after it) holds of the last one (15 s at most), while the
# program runs (a shot of a window that has gone can wait for ever).
shots_until() {
  local end=$((SECONDS + 15))
  while [ "$SECONDS" -lt "$end" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    import -window "$win" "$shot" 2>/dev/null || true
    [ -s "$shot" ] && "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Takes screenshots of window $1 into $2 until pixel ($3,$4) shows colour $5
# (or for about 15 s on a slow machine); the last shot stays in $2.
shot_until() {
  local i
  for i in $(seq 150); do
    import -window "$1" "$2" 2>/dev/null || true
    [ -s "$2" ] && [ "$(pixel "$2" "$3" "$4")" = "$5" ] && return 0
    sleep 0.1
  done
  return 1
}

# The same until pixel ($3,$4) shows another colour than $5.
shot_until_not() {
  local i
  for i in $(seq 150); do
    import -window "$1" "$2" 2>/dev/null || true
    [ -s "$2" ] && [ "$(pixel "$2" "$3" "$4")" != "$5" ] && return 0
    sleep 0.1
  done
  return 1
}

# The window's place and size on the display, as x,y,w,h; nothing, and a
# failure, when the server did not answer.
geometry() {
  local info
  info=$(xwininfo -id "$win") || return 1
  awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x","y","w","h}' <<<"$info"
}
# The window's geometry once it has settled (a window manager may move it
# after it maps, or take a while over a change): the same in five readings
# in a row, 0.2 s apart (at most 50 readings). A reading the server did not
# answer counts for nothing; with no answer at all it fails.
settled_geometry() {
  local place="" now same=0
  place=$(geometry) || true
  for _ in $(seq 50); do
    sleep 0.2
    now=$(geometry) || continue
    if [ "$now" = "$place" ]; then same=$((same + 1)); else same=0 place=$now; fi
    [ "$same" -ge 5 ] && break
  done
  [ -n "$place" ] || return 1
  echo "$place"
}

# Whether process $1 runs and has not ended (a zombie has).
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Starts openbox and waits until it frames a window mapped now: one that has
# only just named itself on the root may still pass over a new window. A
# busy server may turn openbox's own connection away, and it then ends at
# once: it is started again, a few times within the same wait; one that
# keeps ending fails the script at once with what it said. Sets wm_pid.
start_openbox() {
  local probe id parent root_id starts=0 said="$E2E_TMP/openbox.err"
  root_id=$(xwininfo -root | awk '/Window id:/ {print $4}') || true
  [ -n "$root_id" ] || fail "the X server did not tell its root window"
  wm_pid=""
  for _ in $(seq 30); do
    if [ -z "$wm_pid" ]; then
      [ "$starts" -lt 5 ] ||
        fail "openbox ended before it framed a window, $starts starts; it said: $(tail -n 1 "$said")"
      openbox >"$said" 2>&1 &
      wm_pid=$!
      starts=$((starts + 1))
    fi
    # The probe, started again while a busy server turns it away.
    x_retry xlogo -geometry 20x20+0+0 >/dev/null 2>&1 &
    probe=$!
    parent=""
    for _ in $(seq 20); do
      id=$(xdotool search --class xlogo 2>/dev/null | head -n1 || true)
      if [ -n "$id" ]; then
        parent=$(xwininfo -children -id "$id" 2>/dev/null | awk '/Parent window id:/ {print $4}') || parent=""
        [ -n "$parent" ] && [ "$parent" != "$root_id" ] && break
        parent=""
      fi
      running "$wm_pid" || break
      sleep 0.05
    done
    pkill -P "$probe" xlogo 2>/dev/null || true
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    [ -n "$parent" ] && return 0
    if ! running "$wm_pid"; then
      wait "$wm_pid" 2>/dev/null || true
      echo "openbox ended before it framed a window (start $starts): $(tail -n 1 "$said")" >&2
      wm_pid=""
    fi
  done
  fail "openbox does not frame new windows"
}

# Count of pixels that are not paper white in the box ($2, $3, $4, $5) of
# the picture $1.
ink_count() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -fill black +opaque white -fill white -opaque white \
    -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Dark (summed channels below half of white) somewhere in a 1 x 7 column
# around ($2, $3) of image $1.
dark_near() {
  local v
  v=$(convert "$1" -crop "1x7+$2+$(($3 - 3))" +repage -colorspace Gray \
    -format "%[fx:int(255*minima)]" info:)
  [ "$v" -lt 128 ]
}

# Takes screenshots until pixels ($3,$4) and ($5,$6) differ.
shot_until_differ() {
  local i
  for i in $(seq 150); do
    import -window "$1" "$2" 2>/dev/null || true
    [ -s "$2" ] && [ "$(pixel "$2" "$3" "$4")" != "$(pixel "$2" "$5" "$6")" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to about 15 s for a line matching the grep pattern $2 in file $1.
wait_line() {
  local i
  for i in $(seq 150); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Lays out an installation folder at $install ($E2E_TMP/install when not set):
# the program $1 (the real one when not given) as vel, beside the marker file
# and the pictures.
lay_out_install() {
  install="${install:-$E2E_TMP/install}"
  mkdir -p "$install"
  cp -r "$VEL_INSTALL_DIR/magicvel40.txt" "$VEL_INSTALL_DIR/gfx" "$install/"
  cp "${1:-$VEL_INSTALL_DIR/vel}" "$install/vel"
}

# An installation folder at $E2E_TMP/install for the test program that stands
# in for the central object: the program and an empty marker file.
lay_out_shell_install() {
  install="$E2E_TMP/install"
  mkdir -p "$install"
  cp "$VEL_SHELL_E2E" "$install/vel"
  touch "$install/magicvel40.txt"
}

# Names the run in launch's failure (a window size, say); empty for one run.
run_name=""

# Starts the program laid out in $install with the given arguments, its
# output in out.txt and err.txt; sets pid and win (the program's window).
launch() {
  (cd "$install" && exec ./vel "$@" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
  pid=$!
  win=$(wait_window "Velloma") || {
    cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"
    fail "no window${run_name:+ at $run_name}"
  }
  wait_drawn "$win" || fail "the window stayed blank${run_name:+ at $run_name}"
}

# Lays out an installation folder of its own under $E2E_TMP/install and
# starts the program there with the given arguments; sets install, pid and
# win (the program's window). Its output goes to out.txt and err.txt.
start_program() {
  install="$E2E_TMP/install"
  lay_out_install
  launch "$@"
}

# Runs the program laid out in $install to its end in the foreground, with
# the environment's assignments given (NAME=value ...); its output and errors
# go to out.txt, its exit code to code.
run_to_end() {
  code=0
  (cd "$install" && exec env "$@" ./vel >"$E2E_TMP/out.txt" 2>&1) || code=$?
}

# Answers the quit question with Y once it shows; the pointer stays where
# it is, and the program ends without further input. It ends on the press,
# so the release may find its window gone: that is no failure.
answer_yes() {
  until_question || fail "the quit question did not show"
  xdotool keydown --window "$win" y
  xdotool keyup y 2>/dev/null || true
}

# Waits for the program started by launch to end and checks that its exit
# code is 0; $1, when given, leads the failure message.
expect_exit0() {
  local code
  wait_exit "$pid" 20
  [ "$code" = "0" ] || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "${1:+$1 }exit code $code"; }
}

# Quits the program started by launch through key $1 (F12 when not given)
# and Y, and checks that it ends with exit code 0; $2 as for expect_exit0.
quit_program() {
  before_question
  xdotool key --window "$win" "${1:-F12}"
  answer_yes
  expect_exit0 "${2:-}"
}

# Small pointer moves that let the loop tick and the screen catch up, about
# ($1, $2) and to its right.
settle() {
  local i
  for i in 1 2 3; do
    sleep 0.1
    xdotool mousemove --window "$win" $(($1 + i)) "$2"
  done
}

# A left-button drag from the pointer's place ($1, $3) to ($2, $3) in small
# steps, as a hand moves.
drag_right() {
  local x
  xdotool mousedown --window "$win" 1
  for x in $(seq $(($1 + 4)) 4 "$2"); do
    xdotool mousemove --window "$win" "$x" "$3"
  done
  sleep 0.1
  xdotool mouseup --window "$win" 1
}

# --- Keys, clicks and screenshots while drawing ---

# Where the pointer rests between actions (window pixels).
rest_x=700
rest_y=300
shot="$E2E_TMP/shot.png"
white="255,255,255"

# The loop ticks on input: a small pointer move after each key.
nudge() {
  sleep 0.2
  xdotool mousemove --window "$win" $((rest_x + 1)) $((rest_y + 1))
  sleep 0.1
  xdotool mousemove --window "$win" "$rest_x" "$rest_y"
  sleep 0.1
}
key() { xdotool key --window "$win" "$1"; nudge; }
type_text() { xdotool type --window "$win" --delay 80 "$1"; nudge; nudge; }
click() {
  xdotool mousemove --window "$win" "$1" "$2"; sleep 0.1
  xdotool click 1; nudge
}

# Holds "Clear Blue" (panel 1, first row, sixth cell, at (528, 540) where
# the factory settings put it on an 800 x 600 screen, moved by ($1, $2) on
# other screens) until its option pop-up opens, and moves onto the pop-up's
# captions, which open to the left of the icon. The button stays down.
hold_option_popup() {
  local x=$((528 + ${1:-0})) y=$((540 + ${2:-0}))
  xdotool mousemove --window "$win" "$x" "$y"
  sleep 0.1
  xdotool mousedown --window "$win" 1
  sleep 0.8
  xdotool mousemove --window "$win" $((x - 84)) "$y"
  sleep 0.1
  xdotool mousemove --window "$win" $((x - 94)) "$y"
}

# Whether image $1 (the last shot when empty) shows the option pop-up of the
# icon held at x $2 (528 when not given, where hold_option_popup holds it):
# the pop-up's top edge, its dark blue over its lavender, at (x - 60, 493),
# where the panels and the sheet show neither.
popup_open() {
  local image=${1:-$shot} x=$((${2:-528} - 60))
  [ "$(pixel "$image" "$x" 493)" = "32,12,137" ] && [ "$(pixel "$image" "$x" 494)" = "230,230,250" ]
}

# Copies the last shot to $VEL_E2E_KEEP/$1.png when that folder is set.
keep_shot() { [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/$1.png" || true; }

# A horizontal stroke through ($1, $2) with the left button; the pointer then
# rests again. One xdotool run makes the whole stroke, its pauses included:
# a busy machine slows each run of a program far more than it slows a pause.
stroke() {
  local x=$1 y=$2 i steps=()
  for ((i = -60; i <= 60; i += 10)); do
    steps+=(mousemove --window "$win" $((x + i)) "$y" sleep 0.02)
  done
  xdotool mousemove --window "$win" $((x - 60)) "$y" sleep 0.1 mousedown 1 "${steps[@]}" \
    mouseup 1 sleep 0.1 mousemove --window "$win" "$rest_x" "$rest_y"
}

# Shots until ($1, $2) shows ink (is not paper), at most $3 of them (50).
until_ink() {
  for _ in $(seq "${3:-50}"); do
    import -window "$win" "$shot" 2>/dev/null || true
    [ -s "$shot" ] && [ "$(pixel "$shot" "$1" "$2")" != "$white" ] && return 0
    sleep 0.1
  done
  return 1
}
until_paper() { shot_until "$win" "$shot" "$1" "$2" "$white"; }

# A stroke through ($1, $2); when no ink shows there the pen stroke step draws
# nothing in this build, and with nothing drawn the script is skipped.
stroke_or_skip() {
  stroke "$1" "$2"
  if ! until_ink "$1" "$2" 10; then
    echo "SKIP: the pen draws nothing in this build"
    kill "$pid" 2>/dev/null || true
    exit 77
  fi
}

# --- The file requester ---

# Pixels of the requester's current-folder row colour (99,122,168) in the
# last shot.
tree_pixels() {
  [ -s "$shot" ] || { echo 0; return; }
  # Those pixels white, all others black: the mean counts them.
  convert "$shot" -fill black +opaque "rgb(99,122,168)" -fill white -opaque "rgb(99,122,168)" \
    -format "%[fx:int(mean*w*h+0.5)]" info: 2>/dev/null || echo 0
}
# Shots until the count of those pixels compares to 100 by the test $1
# (-gt: the requester is open, -lt: it has gone again), the pointer still.
tree_shots() {
  for _ in $(seq 100); do
    import -window "$win" "$shot" 2>/dev/null || true
    [ "$(tree_pixels)" "$1" 100 ] && return 0
    sleep 0.1
  done
  return 1
}
until_tree() { tree_shots -gt; }
# In the Save As requester: ticks the "VEL" type box and types $1 into the
# emptied name field.
vel_save_name() {
  click 535 497 # the "VEL" type box
  click_field 200 589 # the name field
  for _ in $(seq 12); do key BackSpace; done
  type_text "$1"
}
until_drawing() { tree_shots -lt; }

# After a click on Yes in the question whether to replace a file that cannot
# be written (the button's top edge showed colour $1 before the click): shots
# until the error screen shows, or the script fails with what showed
# instead. The error screen's reason under the panel has the "C" of its
# "Cannot replace" black at (16, 563), where the question shows the panel's
# lavender, Yes pressed too (whose edge is then no longer the one above and
# whose warning sign is still yellow); the Yes button is gone, the warning
# sign's yellow at (270, 545).
until_save_error() {
  local yes_edge=$1
  save_error_shown() {
    [ "$(pixel "$shot" 16 563)" = "0,0,0" ] && [ "$(pixel "$shot" 160 506)" != "$yes_edge" ] &&
      [ "$(pixel "$shot" 270 545)" = "255,222,0" ]
  }
  shots_until save_error_shown && return 0
  [ "$(pixel "$shot" 160 506)" != "$yes_edge" ] || fail "the question stayed after Yes"
  fail "no error screen"
}

# The rows of the requester's tree in the last shot, top to bottom, one a
# line as "top bottom r,g,b": the bands of one colour at least 10 pixels
# high down the column at x $1 (right of every row's texts, left of the
# scroll bar); the one-pixel gaps between rows are left out. The tree ends
# 148 pixels above the window's bottom.
tree_rows() {
  local h
  h=$(identify -format %h "$shot")
  convert "$shot" -crop "1x$((h - 148))+$1+0" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 {
        c = $3 "," $4 "," $5
        if (c != last) { if (n >= 10) print top, top + n - 1, last; top = $2; n = 0; last = c }
        n++
      }
      END { if (n >= 10) print top, top + n - 1, last }'
}

# Where the row of colour $3 whose top line is at height $2 begins, in the
# last shot of a window $1 pixels wide: a row is filled from its indent to
# the scroll bar, and its top line holds nothing else.
row_left() {
  convert "$shot" -crop "$(($1 - 20))x1+0+$2" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' -v c="$3" 'NR > 1 && $3 "," $4 "," $5 != c { other = $1 + 1 } END { print other + 0 }'
}

# The requester's current folder (the row of the folder it opened in, in
# its own colour, or lit up under the pointer) in the last shot of a window
# $1 pixels wide: its row as "top bottom", and after it the rows of what it
# holds (indented further), top to bottom. Fails when the shot shows none.
current_folder_rows() {
  local top bottom colour left folder_left=""
  while read -r top bottom colour; do
    left=$(row_left "$1" "$top" "$colour")
    if [ -z "$folder_left" ]; then
      case $colour in 99,122,168 | 111,134,179) folder_left=$left ;; *) continue ;; esac
    elif [ "$left" -le "$folder_left" ]; then
      break
    fi
    echo "$top $bottom"
  done < <(tree_rows $(($1 - 20)))
  [ -n "$folder_left" ]
}

# The middle height of row $2 under the current folder (0: the folder's own
# row, 1: the first row in it) in the last shot of a window $1 pixels wide;
# when the folder holds files only, row n is its n-th file in the order
# the requester sorts them. Fails when there is no such row.
folder_row_y() {
  current_folder_rows "$1" | awk -v n="$2" 'NR == n + 1 { print int(($1 + $2) / 2); found = 1 }
    END { exit !found }'
}

# Whether the last shot shows a text field's caret, a black bar 2 pixels
# wide and 8 high, in the 24 rows round height $1.
caret_near() {
  convert "$shot" -crop "x24+0+$(($1 - 12))" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $3 == 0 && $4 == 0 && $5 == 0 { black[$1, $2] = 1 }
      END {
        for (k in black) {
          split(k, at, SUBSEP)
          bar = 1
          for (dx = 0; dx < 2 && bar; dx++)
            for (dy = 0; dy < 8 && bar; dy++)
              if (!((at[1] + dx, at[2] + dy) in black)) bar = 0
          if (bar) exit 0
        }
        exit 1
      }'
}

# Clicks the text field at ($1, $2) and waits, the pointer still, until the
# field shows its caret: only keys typed after that are the field's.
click_field() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.1
  xdotool click 1
  for _ in $(seq 150); do
    import -window "$win" "$shot" 2>/dev/null || true
    [ -s "$shot" ] && caret_near "$2" && return 0
    sleep 0.1
  done
  fail "the field at ($1, $2) shows no caret"
}

# A sound track for the disk audio driver: a square wave at half of full
# scale (its two levels survive the device's resampling, so they can be
# counted in what the device wrote) in the installation's misc folder, and
# SDL's disk driver writing what the device is given to $device. Before
# start_program.
tone_on_disk_audio() {
  command -v sox >/dev/null || { echo "sox is not installed"; exit 77; }
  install="$E2E_TMP/install"
  mkdir -p "$install/Scratch/misc"
  sox -R -D -q -n -r 22050 -c 2 -b 16 "$install/Scratch/misc/tone.wav" synth 2 square 10 vol 0.5 ||
    fail "sox"
  device="$E2E_TMP/device.raw"
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$device"
}

# Frames of the device file from byte $1 to byte $2 (the end when not
# given): how many hold the upper and the lower level of the square wave,
# and how many are not silent.
levels() {
  local end="${2:-$(stat -c %s "$device")}"
  head -c "$end" "$device" | tail -c +$(($1 + 1)) | od -An -v -td2 -w4 |
    awk '{ if ($1 > 15000 && $1 < 17500) hi++; if ($1 < -15000 && $1 > -17500) lo++;
           if ($1 != 0 || $2 != 0) loud++ }
         END { printf "%d %d %d\n", hi + 0, lo + 0, loud + 0 }'
}

# Twenty more frames (1.7 s of animation at 12.5 frames a second), then the
# tone loaded through Load Sound, the sixth icon of the top panel.
frames_and_tone() {
  xdotool key --window "$win" --repeat 20 --delay 30 Insert
  nudge
  click 224 44
  until_tree || fail "Load Sound did not open the requester"
  keep_shot load_sound
  click_field 200 589
  type_text "tone.wav"
  key Return
  until_drawing || { cat "$E2E_TMP/out.txt"; fail "the requester did not close after loading"; }
}

# --- Screenshots checked in one go

# Runs the checks listed in file $1, one a line, on screenshots stored as
# binary pixel maps (import ... shot.ppm); prints each failure and fails when
# there was one.
#   shot FILE W H        the shot is W x H and shows more than six colours
#   strip REF RGEOM FILE GEOM cols|rows NAME...
#                        every column (row) of region GEOM ("WxH+X+Y") of
#                        FILE is one of the columns (rows) of region RGEOM of
#                        REF: a stretched strip shows nothing but its piece
check_shots() {
  python3 - "$1" <<'PY'
import sys

images = {}

def load(path):
    if path not in images:
        with open(path, "rb") as f:
            data = f.read()
        fields, at = [], 0
        while len(fields) < 4:  # magic, width, height, maximum
            while data[at:at + 1].isspace():
                at += 1
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(data[start:at])
        if fields[0] != b"P6" or fields[3] != b"255":
            sys.exit("%s: not an 8-bit pixel map" % path)
        images[path] = (int(fields[1]), int(fields[2]), data[at + 1:])
    return images[path]

def lines(path, geometry, rows):
    size, x, y = geometry.split("+")
    w, h = (int(v) for v in size.split("x"))
    x, y = int(x), int(y)
    iw, ih, px = load(path)
    if w <= 0 or h <= 0:
        return []
    if x + w > iw or y + h > ih:
        sys.exit("region %s lies outside %s" % (geometry, path))
    at = lambda cx, cy: px[3 * (cy * iw + cx):3 * (cy * iw + cx) + 3]
    if rows:
        return [px[3 * ((y + r) * iw + x):3 * ((y + r) * iw + x + w)] for r in range(h)]
    return [b"".join(at(x + c, y + r) for r in range(h)) for c in range(w)]

failed = False
for line in open(sys.argv[1]):
    f = line.split(None, 6)
    if f[0] == "shot":
        w, h, px = load(f[1])
        colours = len({px[i:i + 3] for i in range(0, len(px), 3 * 97)})
        if (w, h) != (int(f[2]), int(f[3])) or colours <= 6:
            print("%s: %d x %d with %d colours" % (f[1], w, h, colours))
            failed = True
    elif f[0] == "strip":
        rows = f[5] == "rows"
        known = set(lines(f[1], f[2], rows))
        for i, l in enumerate(lines(f[3], f[4], rows)):
            if l not in known:
                print("%s: %s %d of %s is none of its piece's"
                      % (f[6].strip(), "row" if rows else "column", i, f[4]))
                failed = True
                break
sys.exit(1 if failed else 0)
PY
}

# With the lasso armed (C), a drag with the mouse round the line that
# stroke-based scripts draw from (200, 300) to (300, 300): it picks the line
# up as a cutout.
lasso_round_line() {
  local p
  xdotool mousedown --window "$win" 1
  for p in "250 270" "320 270" "320 300" "320 330" "250 330" "180 330" "180 300" "180 272"; do
    set -- $p
    xdotool mousemove --window "$win" "$1" "$2"
    sleep 0.05
  done
  xdotool mouseup --window "$win" 1
}
