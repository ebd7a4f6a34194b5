#!/usr/bin/env bash
# The right-hand column and the dial under Xvfb: resting the pointer on the
# layer buttons opens the card panel beside them, moving away closes it;
# holding Z shows the zoom dial at the pointer until the key goes up; F11
# shows the about screen and Esc closes it. The single-functions column
# shows its icons, and resting the pointer on one shows its tooltip after a
# second without any further input; moving away takes it off.
source "$(dirname "$0")/lib.sh"
start_x

start_program

shot="$E2E_TMP/shot.png"
keep() { [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/$1.png" || true; }
until_not() { for _ in $(seq 150); do
  import -window "$win" "$shot" 2>/dev/null || true
  [ -s "$shot" ] && [ "$(pixel "$shot" "$1" "$2")" != "$3" ] && return 0
  sleep 0.1
done; return 1; }
nudge() { xdotool mousemove --window "$win" $(($1 + 1)) "$2"; sleep 0.1; xdotool mousemove --window "$win" "$1" "$2"; }

nudge 400 300
import -window "$win" "$shot"
panel_px=$(pixel "$shot" 620 150)
dial_px=$(pixel "$shot" 404 299)
band_px=$(pixel "$shot" 10 50)
tip_px=$(pixel "$shot" 764 241)

# The column's icons: many colours where a bare column has one.
colours=$(convert "$shot" -crop 32x320+768+236 +repage -format %k info:)
[ "$colours" -gt 4 ] || fail "the single-functions column shows no icons ($colours colours)"
keep column_icons

# Resting on the first icon: its tooltip comes with no further input, to the
# left of the icon's middle.
nudge 784 252
until_not 764 241 "$tip_px" || fail "no tooltip on the resting pointer"
keep column_tooltip
nudge 400 300
shot_until "$win" "$shot" 764 241 "$tip_px" || fail "the tooltip did not go when the pointer moved"

# The card panel opens while the pointer rests on the layer buttons.
nudge 785 60
until_not 620 150 "$panel_px" || fail "the layer card panel did not open"
keep layer_panel
nudge 400 300
shot_until "$win" "$shot" 620 150 "$panel_px" || fail "the layer card panel did not close"

# The zoom dial while Z is held.
xdotool keydown --window "$win" z
nudge 400 300
until_not 404 299 "$dial_px" || { xdotool keyup z; fail "the zoom dial did not show"; }
keep zoom_dial
xdotool keyup --window "$win" z
nudge 400 300
shot_until "$win" "$shot" 404 299 "$dial_px" || fail "the zoom dial did not close with the key"

# The about screen.
xdotool key --window "$win" F11
nudge 400 300
until_not 10 50 "$band_px" || fail "the about screen did not show"
keep about_screen
xdotool key --window "$win" Escape
nudge 400 300
shot_until "$win" "$shot" 10 50 "$band_px" || fail "Esc did not close the about screen"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

quit_program
echo "PASS"
