#!/usr/bin/env bash
# The pointer stays where the user left it while the window changes round
# it, under a window manager that frames the window (openbox) and under
# none: F9 to full screen, F9 back, a move and a resize by the window
# manager, each with the pointer left still over the sheet. After each the
# pointer is where it was on the display, in full screen the pen's sprite is
# drawn under it and nowhere else, the picture is whole, and the program
# left alone costs no processor time. Then a stroke held across F9 draws
# nothing away from the pointer's way. Under openbox the window's corner is
# then dragged as a hand drags it: the pointer goes where it is moved at
# every step, and the window ends at the size dragged. Last, in a new
# start, a resize that the program takes in full screen leaves the window
# the size it was given after F9 back, and sets no mode over and over.
source "$(dirname "$0")/lib.sh"

hz=$(getconf CLK_TCK)
idle_s=5
root_shot="$E2E_TMP/root.png"

# Runs the command given until it succeeds, for $1 seconds at most (a hang
# guard, not a limit on speed); the pointer stays still meanwhile.
until_true() {
  local end=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$end" ] || return 1
    sleep 0.1
  done
}
# The pointer's place on the display as "x,y".
pointer_at() { xdotool getmouselocation --shell | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x","y}'; }
is_geometry() { [ "$(geometry)" = "$1" ]; }
# Pixels that differ between two pictures.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
same_as() { import -window "$win" "$shot" && [ "$(differ "$1" "$shot")" = "0" ]; }
# Waits (20 s at most) until two shots of the window in a row agree, and
# keeps that picture in $1.
settled_picture() {
  import -window "$win" "$shot"
  shot_repeats() { cp "$shot" "$1" && same_as "$1"; }
  until_true 20 shot_repeats "$1"
}

# The pointer is where it was left before step $1.
pointer_kept() {
  at=$(pointer_at)
  [ "$at" = "$still" ] || fail "$mode, $1: the pointer moved from $still to $at"
}
# Checks the rest after step $1: the pointer at $still, the program's cost
# left alone; keeps the shot.
after_step() {
  local at ticks wakes
  pointer_kept "$1"
  cost_left_alone "$idle_s"
  echo "$mode, $1: pointer at $at (was $still); $ticks clock ticks of $hz a second, $wakes wake-ups in $idle_s s"
  # A rest is charged nothing; the time is kept in nanoseconds and shown in
  # whole ticks, so a rest can read one tick more, and a stray event of the
  # window system another. A loop that does not rest costs hundreds.
  [ "$ticks" -le 2 ] || fail "$mode, $1: $ticks clock ticks of processor time in $idle_s s untouched"
  keep_shot "pointer_stays_${mode}_$1"
}

# Drags the bottom right corner of the window's frame by 20 steps of (5, 3)
# with the left button, $1 seconds apart, and reads the pointer after each
# step: it is where the steps took it every time (a pointer pulled back
# would end the later steps short), and the window ends at the size dragged,
# but for the last step or two, which the window manager may leave out.
corner_drag() {
  local frame fx fy fw fh cx cy w0 h0 w h cmd i n=0 line
  frame=$(xwininfo -children -id "$win" | awk '/Parent window id:/ {print $4}')
  read -r fx fy fw fh <<<"$(xwininfo -id "$frame" |
    awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}')"
  IFS=, read -r _ _ w0 h0 <<<"$(settled_geometry)"
  cx=$((fx + fw - 2)) cy=$((fy + fh - 2))
  cmd="mousemove $cx $cy sleep 0.3 mousedown 1 sleep 0.1"
  for i in $(seq 20); do cmd="$cmd mousemove_relative 5 3 sleep $1 getmouselocation"; done
  xdotool $cmd sleep 0.2 mouseup 1 >"$E2E_TMP/drag.txt"
  while read -r line; do
    n=$((n + 1))
    [ "$line" = "x:$((cx + 5 * n)) y:$((cy + 3 * n))" ] ||
      fail "$mode, corner drag at $1 s: after step $n the pointer was at $line, not x:$((cx + 5 * n)) y:$((cy + 3 * n))"
  done < <(cut -d' ' -f1,2 "$E2E_TMP/drag.txt")
  [ "$n" = 20 ] || fail "$mode, corner drag at $1 s: $n pointer readings, not 20"
  still="$((cx + 100)),$((cy + 60))"
  IFS=, read -r _ _ w h <<<"$(settled_geometry)"
  # The rest is measured once the program has drawn the last size.
  settled_picture "$E2E_TMP/dragged.png" || fail "$mode, corner drag at $1 s: the window's picture never settled"
  echo "$mode, corner drag at $1 s: the pointer went where every step took it; the window from $w0 x $h0 to $w x $h"
  [ "$w" -le $((w0 + 100)) ] && [ "$w" -ge $((w0 + 90)) ] && [ "$h" -le $((h0 + 60)) ] && [ "$h" -ge $((h0 + 54)) ] ||
    fail "$mode, corner drag at $1 s: the window is $w x $h, not the $((w0 + 100)) x $((h0 + 60)) dragged to"
  after_step "corner_drag_${1#0.}"
}

# Starts the program in a new installation (the last run kept its window's
# size in it), with the focus, so that keys go where a person's would.
new_start() {
  rm -rf "$E2E_TMP/install"
  start_program
  [ "$mode" = openbox ] && xdotool windowactivate --sync "$win"
  settle 300 300
}

for mode in openbox none; do
  start_x 1920x1200
  wm_pid=""
  [ "$mode" = openbox ] && start_openbox
  new_start
  IFS=, read -r wx wy ww wh <<<"$(settled_geometry)"
  if [ "$mode" = none ]; then
    # At the display's left edge SDL's jump on F9 back (to the pointer's
    # old place in the window, on the display) is along y alone.
    xdotool windowmove "$win" 0 "$wy"
    until_true 30 is_geometry "0,$wy,$ww,$wh" || fail "$mode: the window did not move to x 0"
    wx=0
  fi
  [ "$ww,$wh" = "800,600" ] || fail "$mode: the window is $ww x $wh"
  # The pointer rests over the sheet at window (340, 300).
  xdotool mousemove $((wx + 345)) $((wy + 300)) sleep 0.2 mousemove $((wx + 340)) $((wy + 300))
  still="$((wx + 340)),$((wy + 300))"
  # The picture once two shots in a row agree.
  settled_picture "$E2E_TMP/window.png" || fail "$mode: the window's picture never settled"
  window_geometry="$wx,$wy,$ww,$wh"

  # F9: the screen magnified twice from display x 160 over the display,
  # as the window showed it, but for the pen's sprite under the still
  # pointer (in a 32 x 32 box round it) and nowhere else. The screen is
  # magnified smoothly: the window's picture magnified so by ImageMagick
  # stands for it, to within 2 % in each pixel.
  px=${still%,*} py=${still#*,}
  convert "$E2E_TMP/window.png" -filter Triangle -resize 200% "$E2E_TMP/magnified.png"
  crop="32x32+$((px - 160 - 16))+$((py - 16))"
  box="rectangle $((px - 160 - 16)),$((py - 16)) $((px - 160 + 15)),$((py + 15))"
  convert "$E2E_TMP/magnified.png" -crop "$crop" +repage "$E2E_TMP/magnified_box.png"
  convert "$E2E_TMP/magnified.png" -fill red -draw "$box" "$E2E_TMP/magnified_out.png"
  near() { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
  sprite_alone() {
    import -window root "$root_shot" || return 1
    convert "$root_shot" -crop 1600x1200+160+0 +repage "$E2E_TMP/full.png" || return 1
    convert "$E2E_TMP/full.png" -crop "$crop" +repage "$E2E_TMP/full_box.png"
    [ "$(near "$E2E_TMP/full_box.png" "$E2E_TMP/magnified_box.png")" -gt 20 ] || return 1
    convert "$E2E_TMP/full.png" -fill red -draw "$box" "$E2E_TMP/full_out.png"
    [ "$(near "$E2E_TMP/full_out.png" "$E2E_TMP/magnified_out.png")" = "0" ]
  }
  xdotool key F9
  until_true 30 is_geometry 0,0,1920,1200 || fail "$mode: full screen did not cover the display: $(geometry)"
  pointer_kept full_screen
  if ! until_true 30 sprite_alone; then
    cp "$root_shot" "$shot"
    keep_shot "pointer_stays_${mode}_full_failed"
    fail "$mode, F9: the pen's sprite is not under the still pointer alone at $still"
  fi
  cp "$root_shot" "$shot"
  after_step full_screen
  # Still so after the rest: nothing was left to draw.
  sprite_alone || fail "$mode, F9: the picture changed at rest"

  # F9 back: the window as it was, the same picture.
  xdotool key F9
  until_true 30 is_geometry "$window_geometry" || fail "$mode: F9 back gave $(geometry), not $window_geometry"
  until_true 30 same_as "$E2E_TMP/window.png" ||
    fail "$mode, F9 back: the window is not as before ($(differ "$E2E_TMP/window.png" "$shot") pixels differ)"
  after_step window
  same_as "$E2E_TMP/window.png" || fail "$mode, F9 back: the picture changed at rest"

  # The window manager moves the window under the still pointer: the pointer
  # is over the sheet still, 60 pixels further left and 40 further down in
  # the window; the picture is the same.
  xdotool windowmove "$win" $((wx + 60)) $((wy - 40))
  moved() { IFS=, read -r mx my _ _ <<<"$(geometry)"; [ "$mx,$my" != "$wx,$wy" ]; }
  until_true 30 moved || fail "$mode: the window did not move"
  IFS=, read -r wx wy ww wh <<<"$(settled_geometry)"
  until_true 30 same_as "$E2E_TMP/window.png" ||
    fail "$mode, move: the window is not as before ($(differ "$E2E_TMP/window.png" "$shot") pixels differ)"
  after_step moved
  same_as "$E2E_TMP/window.png" || fail "$mode, move: the picture changed at rest"

  # The window manager resizes it to 1000 x 700: the screen grows with it,
  # its right column and bottom bar at the new edges, the paper between.
  xdotool windowsize "$win" 1000 700
  until_true 30 is_geometry "$wx,$wy,1000,700" || fail "$mode: the resize gave $(geometry)"
  # In the last shot: no part of the window left unpainted (black), the
  # bars' own colours at the new right and bottom edges.
  painted() {
    [ "$(convert "$shot" -fill white +opaque black -fill black -opaque black -negate \
      -format '%[fx:int(mean*w*h+0.5)]' info:)" -lt 2000 ] &&
      [ "$(pixel "$shot" 990 350)" = "$(pixel "$E2E_TMP/window.png" 790 350)" ] &&
      [ "$(pixel "$shot" 500 690)" = "$(pixel "$E2E_TMP/window.png" 500 590)" ]
  }
  whole() {
    import -window "$win" "$shot" || return 1
    # Painted, and the paper in the middle.
    painted && [ "$(pixel "$shot" 500 350)" = "255,255,255" ]
  }
  until_true 30 whole || { keep_shot "pointer_stays_${mode}_resize_failed"; fail "$mode, resize: the picture is not whole"; }
  cp "$shot" "$E2E_TMP/resized.png"
  after_step resized
  same_as "$E2E_TMP/resized.png" || fail "$mode, resize: the picture changed at rest"

  # A stroke begun at the pointer's place, whose button is held across F9
  # and let go in full screen, runs from where it was in the window, 20
  # pixels on, to where the pointer is on the magnified screen (the 1000 x
  # 700 screen 12/7 times as large, from display x 720/7), and on: back in
  # the window, the new ink
  # on the sheet lies in the box round those places, with no line to
  # anywhere else.
  xdotool mousedown 1 sleep 0.1 mousemove_relative 10 0 sleep 0.1 mousemove_relative 10 0 sleep 0.2
  xdotool key F9
  until_true 30 is_geometry 0,0,1920,1200 || fail "$mode: full screen did not cover the display: $(geometry)"
  xdotool sleep 0.3 mousemove_relative 10 0 sleep 0.2 mouseup 1 sleep 0.2 key F9
  until_true 30 is_geometry "$wx,$wy,1000,700" || fail "$mode: F9 back gave $(geometry)"
  # The picture once the window is painted at its size again and two shots
  # in a row agree: a window the program has not painted since F9 back (black,
  # or the full screen's corner) can stay as still as a drawn one. The paper
  # in the middle is left to the check of the new ink below.
  stroked() { import -window "$win" "$shot" && painted && cp "$shot" "$E2E_TMP/stroked.png" && same_as "$E2E_TMP/stroked.png"; }
  until_true 20 stroked || fail "$mode: the window's picture never settled after the stroke"
  keep_shot "pointer_stays_${mode}_stroke"
  compare -highlight-color white -lowlight-color black "$E2E_TMP/resized.png" "$shot" \
    -compose src "$E2E_TMP/stroke_diff.png" 2>/dev/null || true
  # The X-strip's thumbnail of the frame (x 0 to 47) shows the stroke too.
  IFS='x+' read -r bw bh bx by <<<"$(convert "$E2E_TMP/stroke_diff.png" -fill black \
    -draw "rectangle 0,0 47,699" -format '%@' info:)"
  read -r lx ly rx ry <<<"$(awk -v x="${still%,*}" -v y="${still#*,}" -v wx="$wx" -v wy="$wy" 'BEGIN {
      s = 12 / 7; ox = 720 / 7
      x1 = x - wx; y1 = y - wy; x2 = (x + 20 - ox) / s; x3 = (x + 30 - ox) / s; y2 = y / s
      l = x1; if (x2 < l) l = x2; r = x1 + 20; if (x3 > r) r = x3
      t = y1; if (y2 < t) t = y2; b = y1; if (y2 > b) b = y2
      printf "%d %d %d %d\n", l - 5, t - 5, r + 5, b + 5 }')"
  [ "$bx" -ge "$lx" ] && [ "$by" -ge "$ly" ] && [ $((bx + bw - 1)) -le "$rx" ] && [ $((by + bh - 1)) -le "$ry" ] ||
    fail "$mode, a stroke across F9: new ink in ${bw}x${bh}+$bx+$by, beyond ($lx, $ly)-($rx, $ry)"
  echo "$mode, a stroke across F9: new ink in ${bw}x${bh}+$bx+$by, within ($lx, $ly)-($rx, $ry)"

  # The frame's bottom right corner dragged with the left button, 20 steps
  # of (5, 3) with a pause of 8 ms, then 16 ms, between them.
  if [ "$mode" = openbox ]; then
    for pause in 0.008 0.016; do corner_drag "$pause"; done
  fi

  quit_program F12 "$mode:"

  # A resize of a window that has not moved since it was mapped, whose
  # notice the program takes only in full screen, after F9: F9 back gives
  # the window the size it was given, inside the display, and with no
  # window manager at the place it had.
  new_start
  IFS=, read -r wx wy _ _ <<<"$(settled_geometry)"
  [ -n "$wx" ] || fail "$mode: no answer for the window's geometry"
  xdotool windowsize "$win" 1000 700 key F9
  until_true 30 is_geometry 0,0,1920,1200 || fail "$mode: full screen did not cover the display: $(geometry)"
  xdotool key F9
  # With no window manager the program puts the window back where it was.
  sized_inside() {
    local x y w h
    IFS=, read -r x y w h <<<"$(geometry)"
    [ "$w,$h" = "1000,700" ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1920 ] && [ $((y + h)) -le 1200 ] &&
      { [ "$mode" = openbox ] || [ "$x,$y" = "$wx,$wy" ]; }
  }
  until_true 30 sized_inside && settled_geometry >/dev/null && sized_inside ||
    fail "$mode: a resize to 1000 x 700, F9 and F9 back gave $(geometry), not 1000 x 700 inside the display (at $wx,$wy before)"
  echo "$mode, a resize then F9 and F9 back: $(geometry)"
  quit_program F12 "$mode, a resize then F9:"
  # The resize sets a mode, and F9 back at most one more: a window manager's
  # notice of the program's own mode starts no further one.
  modes=$(grep -c "^trying resize to" "$E2E_TMP/out.txt" || true)
  [ "$modes" -le 2 ] || fail "$mode: a resize to 1000 x 700, F9 and F9 back set $modes modes, not 2 at most"
  echo "$mode, a resize then F9 and F9 back: $modes modes"
  [ -z "$wm_pid" ] || { kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; }
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
done
echo "PASS"
