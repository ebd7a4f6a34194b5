#!/usr/bin/env bash
# The real program under Xvfb at 800 x 600 and at 1920 x 1080: the four
# function panels show their icons over the sheet and close with F1 to F4, a
# held icon opens its option pop-up, and the comma key opens the marking
# menu. Screenshots stay in $VEL_E2E_KEEP when it is set.
source "$(dirname "$0")/lib.sh"
start_x 2000x1200

# Distinct colours in a rectangle "WxH+X+Y" of image $1.
colours() {
  convert "$1" -crop "$2" +repage -unique-colors -format "%w" info:
}

keep() {
  [ -n "${VEL_E2E_KEEP:-}" ] && cp "$1" "$VEL_E2E_KEEP/$2" || true
}

# A few small moves so that the loop ticks and the screen is presented.
nudge_at() {
  local i
  for i in 1 2 3; do
    sleep 0.1
    xdotool mousemove --window "$win" "$1" $(($2 + i))
  done
}

shot() {
  sleep 0.2
  import -window "$win" "$E2E_TMP/$1" 2>/dev/null || fail "no screenshot $1"
  keep "$E2E_TMP/$1" "$1"
}

# Shots as $1, 0.2 s apart (75 at most), until the option pop-up of the icon
# at (528, 540) shows (popup_open): where its captions come, panel 1's icons
# alone already show more than two colours.
popup_shot() {
  local i
  for i in $(seq 75); do
    shot "$1"
    popup_open "$E2E_TMP/$1" && return 0
  done
  return 1
}

run_at() {
  local w=$1 h=$2 tag=$1x$2
  install="$E2E_TMP/install_$tag"
  lay_out_install
  echo "$w $h 720 576 0" >"$install/resolution.cfg"
  run_name=$tag
  launch
  nudge_at 600 500

  # The panels as the factory settings place them: panel 3's two rows of
  # seven icons under its title bar at (48, 12), the last cell empty, and
  # panel 0's column of five rows at (48, 412). Every icon cell shows
  # several colours; the sheet under an empty cell is plain paper.
  shot "panels_$tag.png"
  local x y
  for y in 28 60; do
    for x in 48 80 112 144 176 208; do
      [ "$(colours "$E2E_TMP/panels_$tag.png" 32x32+$x+$y)" -gt 2 ] || fail "$tag: icon at $x,$y"
    done
  done
  [ "$(colours "$E2E_TMP/panels_$tag.png" 32x32+240+60)" = "1" ] || fail "$tag: empty cell"
  for y in 428 460 492 524 556; do
    [ "$(colours "$E2E_TMP/panels_$tag.png" 32x32+48+$y)" -gt 2 ] || fail "$tag: panel 0 at $y"
  done
  [ "$(colours "$E2E_TMP/panels_$tag.png" 112x16+64+12)" -gt 1 ] || fail "$tag: title bar"

  hold_option_popup
  popup_shot "popup_$tag.png" || fail "$tag: no option pop-up"
  xdotool mousemove --window "$win" 528 540
  sleep 0.1
  xdotool mouseup --window "$win" 1
  [ "$(colours "$E2E_TMP/popup_$tag.png" 80x16+400+532)" -gt 2 ] || fail "$tag: pop-up caption"

  # The marking menu around the pointer while the comma is held.
  nudge_at 600 250
  xdotool mousemove --window "$win" 600 250
  sleep 0.1
  xdotool keydown --window "$win" comma
  nudge_at 640 250
  shot "menu_$tag.png"
  xdotool keyup --window "$win" comma
  nudge_at 600 250
  [ "$(colours "$E2E_TMP/menu_$tag.png" 150x150+523+173)" -gt 2 ] || fail "$tag: marking menu"

  # F1 to F4 close the panels: the sheet shows through as paper.
  for k in F1 F2 F3 F4; do
    xdotool key --window "$win" "$k"
    sleep 0.1
  done
  nudge_at 600 500
  shot "closed_$tag.png"
  [ "$(colours "$E2E_TMP/closed_$tag.png" 96x32+64+428)" = "1" ] || fail "$tag: panel 0 still shown"

  quit_program F12 "$tag:"
}

run_at 800 600
run_at 1920 1080
echo "panels_menus: all checks passed"
