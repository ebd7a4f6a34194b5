#!/usr/bin/env bash
# The program's screens under Xvfb: at 800 x 600 every one of them (the
# drawing mode with its panels, an option pop-up, the marking menu, the file
# requester of every kind, every dialog, the setup screens, the about screen
# and playback), at 1920 x 1080 all but the requesters that differ from Load
# and Save only in titles and fields, and at 1024 x 768 and 3000 x 2500 the
# screens that stretch strips. Each screenshot is the window's size with more
# than a few colours, and on the larger screens every line of every
# stretched strip (the bars, the title bars, the requester's bottom panel and
# left column, the setup screen's bottom strip) is one of the lines its piece
# shows on the 800 x 600 screen: nothing from outside the piece, nothing left
# unpainted. Each shot waits for the screen it names, however slowly the
# program draws it; a screen that does not show fails the tour by its name.
# Screenshots stay in $VEL_E2E_KEEP.
source "$(dirname "$0")/lib.sh"
start_x 3100x2600

lay_out_install "$VEL_SETUP_E2E"
checks="$E2E_TMP/checks"
export VEL_CUE="$E2E_TMP/cue"

# What the cue file opens, in order: the requesters for loading a cutout,
# for configurations, layouts, sound and projects, then the dialogs for a new
# size, the sound offset, a layer merge and a new animation.
tour_entries=(4 76 95 96 75 42 94 74 129 106:1 merge 2)
tour_names=(load_cutout load_config save_config load_layout save_layout
  load_sound new_project set_project new_size_dialog sound_offset_dialog
  merge_dialog new_dialog)

# How long a wait for a screen may take before the tour fails, however
# long each shot takes: a hang guard, many times the longest wait that a
# busy machine has needed (each size's line below gives its longest).
screen_wait=60
longest_wait=0

# The time now, in milliseconds.
now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((t / 1000))
}

# Whether shot $1 shows the drawing screen below its top bar as the tour's
# first shot at this size did (the top bar's hover help and marks may
# differ). Every screen of the tour opens over the drawing screen or in its
# place, and each differs from it there.
drawing_below_top_bar() {
  local n=$((W * (H - 12) * 3))
  cmp -s <(tail -c "$n" "$1") <(tail -c "$n" "$drawing")
}

# Whether the last shot shows the piece $1 of a screen that has a
# look-alike of its own between its key and itself: the option pop-up's top
# edge (the icon held without its pop-up comes first), or playback's message
# at the top bar's left end (the frames added before it differ from the
# drawing screen too).
shows_piece() {
  case $1 in
  popup) popup_open ;;
  playback) [ "$(convert "$shot" -crop 150x10+0+1 +repage -colorspace Gray \
      -format "%[fx:int(255*minima)]" info:)" -lt 128 ] ;;
  *) return 0 ;;
  esac
}

# Notes how long the wait that began at $1 (now_ms) has taken; with $2, the
# wait goes on, and fails the tour with $2 once it has taken $screen_wait s
# (the last shot is kept).
waited() {
  local took=$(($(now_ms) - $1))
  [ "$took" -le "$longest_wait" ] || longest_wait=$took
  [ -n "${2:-}" ] && [ "$took" -ge $((screen_wait * 1000)) ] || return 0
  [ -z "${VEL_E2E_KEEP:-}" ] || convert "$shot" "$VEL_E2E_KEEP/tour_failed_$tag.png" || true
  fail "$tag: $2 after $((took / 1000)) s"
}

# Takes the window's screenshot as $1 at this size (a plain pixel map, quick
# to write and to read) once it shows that screen, and queues its checks: its
# size, and more than a few colours. The screen asked for differs from the
# drawing screen below the top bar (the drawing screen, and nothing else,
# shows while the program has not yet drawn the screen its key or cue
# opens), shows its own piece where it has one (shows_piece $1), and is the
# same in two shots in a row: drawn whole, not caught while the program
# draws it. Playback moves, so its piece is enough. The tour's first shot,
# the drawing screen itself, only has to be the same twice.
take() {
  local start earlier="$E2E_TMP/earlier.ppm" why
  start=$(now_ms)
  shot="$E2E_TMP/$1_$tag.ppm"
  rm -f "$earlier"
  while :; do
    import -window "$win" -depth 8 "$shot" 2>/dev/null || fail "$tag: no screenshot of $1"
    if [ "$1" != drawing ] && drawing_below_top_bar "$shot"; then
      why="the drawing screen still showed"
    elif ! shows_piece "$1"; then
      why="a screen without its own piece showed"
    elif [ "$1" = playback ] || cmp -s "$shot" "$earlier"; then
      break
    else
      why="two shots in a row differed"
    fi
    waited "$start" "$1 did not show: $why"
    mv "$shot" "$earlier"
    sleep 0.1
  done
  waited "$start"
  shown=$1
  [ "$1" = drawing ] && drawing=$shot
  echo "shot $shot $W $H" >>"$checks"
}

# Waits until the drawing screen shows again below its top bar after the
# screen last taken was left by $1: every screen of the tour is opened from
# there, so nothing else can show between its key and itself.
back_to_drawing() {
  local start shot="$E2E_TMP/back.ppm"
  start=$(now_ms)
  until import -window "$win" -depth 8 "$shot" 2>/dev/null && drawing_below_top_bar "$shot"; do
    waited "$start" "the drawing screen did not show again when $shown was left by $1"
    sleep 0.1
  done
  waited "$start"
}

# Queues the check of the strip in region $3 ("WxH+X+Y") of the last
# screenshot against region $2 of screen $1 at 800 x 600, line by line:
# columns, or rows when $4 is "rows"; $5 names the strip.
strip() {
  [ "$W" = 800 ] && return 0
  echo "strip $E2E_TMP/$1_800x600.ppm $2 $shot $3 $4 $tag:$1:$5" >>"$checks"
}

# Small moves so that the loop ticks and the screen catches up, in one
# xdotool run (each run costs more than the moves themselves).
tick() {
  xdotool sleep 0.1 mousemove --window "$win" 501 300 sleep 0.1 mousemove --window "$win" 500 300
}
# A key, then the same moves.
press() {
  xdotool key --window "$win" "$1" \
    sleep 0.1 mousemove --window "$win" 501 300 sleep 0.1 mousemove --window "$win" 500 300
}
# A screen's way out, then the wait for the drawing screen under it.
leave() {
  press "$1"
  back_to_drawing "$1"
}
# Runs tour entry $1 through the cue file, which the program reads on a tick
# of the drawing mode: the moves make it tick until it has taken the cue.
cue() {
  local start
  start=$(now_ms)
  echo "$1" >"$VEL_CUE"
  while [ -e "$VEL_CUE" ]; do
    waited "$start" "the cue $1 was not taken"
    tick
  done
  waited "$start"
}

# The pop-up and the marking menu over the drawing mode.
visit_drawing_screens() {
  hold_option_popup
  take popup
  xdotool mousemove --window "$win" 434 300
  sleep 0.1
  xdotool mouseup --window "$win" 1
  settle 600 250
  back_to_drawing "letting go off its captions"

  # The marking menu while the comma is held.
  xdotool keydown --window "$win" comma
  settle 640 250
  take marking_menu
  xdotool keyup --window "$win" comma
  settle 600 300
  back_to_drawing "letting go of the comma near its middle"
}

# Save as, then the entries of the tour (from entry $1 on: 8 skips the
# requesters that differ from Load and Save only in their titles, folders
# and fields); a dialog is answered No.
visit_requesters_and_dialogs() {
  local i
  press alt+s
  take save_anim
  leave Escape
  for ((i = $1; i < ${#tour_entries[@]}; i++)); do
    cue "${tour_entries[$i]}"
    take "${tour_names[$i]}"
    case ${tour_names[$i]} in
    merge_dialog | new_dialog) leave n ;;
    *) leave Escape ;;
    esac
  done
}

# The tour at size $1 x $2: with $3 "all" every screen, with "screens"
# every screen but the look-alike requesters, with "strips" only the screens
# that stretch strips.
tour_at() {
  W=$1 H=$2 tag=$1x$2 all=${3:-all}
  echo "$W $H 720 576 0" >"$install/resolution.cfg"
  # Factory settings at every size: the last run's quit saved its own.
  rm -f "$install/vel_pro.cfg"
  run_name=$tag
  longest_wait=0
  launch
  settle 600 300
  # (W - 800) columns of fill, the two 400-column ends kept in place.
  local fill=$((W - 800)) middle="$((W - 800))x12+400+0"

  take drawing
  # The project's name stands at x 408 in the top bar's middle.
  strip drawing 256x12+10+0 8x12+400+0 cols "top bar"
  if [ "$W" -gt 1040 ]; then
    strip drawing 256x12+10+0 "$((W - 1040))x12+640+0" cols "top bar"
  fi
  strip drawing 200x1+200+599 "${fill}x1+400+$((H - 1))" cols "bottom bar"
  if [ "$all" != strips ]; then visit_drawing_screens; fi

  press ctrl+o
  take load_anim
  strip load_anim 224x12+32+0 "$middle" cols "title bar"
  strip load_anim 224x1+32+599 "${fill}x1+400+$((H - 1))" cols "bottom panel"
  strip load_anim 16x456+0+12 "16x$((H - 144))+0+12" rows "left column"
  leave Escape
  case $all in
  all) visit_requesters_and_dialogs 0 ;;
  screens) visit_requesters_and_dialogs 8 ;;
  esac

  press F10
  take setup
  # Right of the option boxes' texts.
  strip setup 800x54+0+546 "$((W - 720))x54+720+$((H - 54))" cols "bottom strip"
  leave Escape
  press shift+space
  take light_setup
  strip light_setup 800x12+0+0 "${W}x12+0+0" cols "title bar"
  leave Escape
  press F11
  take about
  strip about 224x12+32+0 "$middle" cols "title bar"
  leave Escape
  if [ "$all" != strips ]; then
    press F12
    take quit_dialog
    leave n
    # Playback of a few frames.
    for _ in 1 2 3; do press Insert; done
    press 4
    take playback
    press Escape
  fi
  quit_program
  check_shots "$checks" || fail "$tag: the screenshots above"
  rm -f "$checks"
  if [ -n "${VEL_E2E_KEEP:-}" ]; then
    for f in "$E2E_TMP"/*_"$tag".ppm; do
      convert "$f" "$VEL_E2E_KEEP/tour_$(basename "$f" .ppm).png"
    done
  fi
  # The 800 x 600 shots are the pieces' references for the larger screens.
  [ "$W" = 800 ] || rm -f "$E2E_TMP"/*_"$tag".ppm
}

sizes=("800 600 all" "1024 768 strips" "1920 1080 screens" "3000 2500 strips")
for size in "${sizes[@]}"; do
  SECONDS=0
  tour_at $size
  echo "tour at $size: $SECONDS s, the longest wait for a screen $longest_wait ms"
done
echo "PASS"
