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
# unpainted. Screenshots stay in $VEL_E2E_KEEP.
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

# Takes the window's screenshot as $1 at this size (a plain pixel map, quick
# to write and to read) and queues its checks: its size, and more than a
# few colours. Each screen of the tour differs from the one before, so the
# shot is taken again (for up to 5 s) while it shows the last shot's
# screen: the screen has not changed yet.
last_shot=""
take() {
  local i
  shot="$E2E_TMP/$1_$tag.ppm"
  for i in $(seq 50); do
    sleep 0.1
    import -window "$win" -depth 8 "$shot" 2>/dev/null || fail "$tag: no screenshot of $1"
    [ -n "$last_shot" ] && cmp -s "$shot" "$last_shot" || break
  done
  last_shot=$shot
  echo "shot $shot $W $H" >>"$checks"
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
# A screen's way out, and a tick more for the screen under it to be drawn.
leave() { press "$1"; tick; }
# Runs tour entry $1 through the cue file, which the program reads in the
# drawing mode only; a screen still open after a few ticks (one whose text
# field took the first Esc) is given another Esc.
cue() {
  local i
  echo "$1" >"$VEL_CUE"
  for i in $(seq 20); do
    tick
    [ -e "$VEL_CUE" ] || return 0
    [ $((i % 4)) = 0 ] && xdotool key --window "$win" Escape
  done
  fail "$tag: the cue $1 was not taken"
}

# The pop-up and the marking menu over the drawing mode.
visit_drawing_screens() {
  hold_option_popup
  take popup
  xdotool mousemove --window "$win" 434 300
  sleep 0.1
  xdotool mouseup --window "$win" 1
  settle 600 250

  # The marking menu while the comma is held.
  xdotool keydown --window "$win" comma
  settle 640 250
  take marking_menu
  xdotool keyup --window "$win" comma
  settle 600 300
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
  last_shot=""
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
  echo "tour at $size: $SECONDS s"
done
echo "PASS"
