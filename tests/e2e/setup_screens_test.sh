#!/usr/bin/env bash
# Both setup screens in the real start-up and loop under Xvfb, at 800 x 600
# and 1920 x 1080 (screenshots kept when VEL_E2E_KEEP names a folder), and a
# setting changed on the setup screen and saved there is still there after a
# restart.
source "$(dirname "$0")/lib.sh"

# A screen large enough for a 1920 x 1080 window.
start_x 2048x1536

lay_out_install "$VEL_SETUP_E2E"
cfg="$install/vel_pro.cfg"

byte_at() { od -An -tu1 -j "$1" -N1 "$cfg" | tr -d ' '; }

# Starts the program on screen $1 ("setup" or "light") at size $2 x $3.
start_on() {
  echo "$2 $3 720 576 0" >"$install/resolution.cfg"
  VEL_OPEN_SCREEN=$1 launch
  xdotool mousemove --window "$win" 300 300
  sleep 0.3
}

# A click held a moment, on the setup screen's switches and buttons.
press_at() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.2
  xdotool mousedown --window "$win" 1
  sleep 0.2
  xdotool mouseup --window "$win" 1
  sleep 0.3
}

# --- screenshots of both screens at both sizes
for size in ${VEL_E2E_SIZES:-"800 600" "1920 1080"}; do
  set -- $size
  for screen in setup light; do
    start_on "$screen" "$1" "$2"
    shot="$E2E_TMP/${screen}_$1x$2.png"
    sleep 0.5
    import -window "$win" "$shot"
    [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/"
    [ "$(identify -format "%wx%h" "$shot")" = "$1x$2" ] || fail "$screen window size at $1x$2"
    colours=$(convert "$shot" -format "%k" info:)
    [ "$colours" -gt 8 ] || fail "$screen at $1x$2 shows only $colours colours"
    quit_program
  done
done

# --- a setting changed on the setup screen and saved stays after a restart:
# the "Single Functions" switch on, then "Save & Use"
start_on setup 800 600
rm -f "$cfg"
before="$E2E_TMP/before.png"
import -window "$win" "$before"
press_at 611 50
after="$E2E_TMP/after.png"
box() { convert "$1" -crop 16x16+604+43 +repage -format "%#" info:; }
for _ in $(seq 50); do
  import -window "$win" "$after"
  [ "$(box "$before")" != "$(box "$after")" ] && break
  sleep 0.1
done
[ "$(box "$before")" != "$(box "$after")" ] || fail "the switch box did not change"
press_at 600 5 # "Save & Use"
# The file written as far as the bytes read below.
for _ in $(seq 50); do [ "$(stat -c %s "$cfg" 2>/dev/null || echo 0)" -gt 3780 ] && break; sleep 0.1; done
[ -s "$cfg" ] || fail "Save & Use wrote no settings file"
[ "$(byte_at 3768)" = "1" ] || fail "the side-button switch was not saved"
[ "$(byte_at 3780)" = "0" ] || fail "the marking menu stayed on beside the side buttons"
quit_program

start_on setup 800 600
grep -q "Could not load config" "$E2E_TMP/out.txt" && fail "the saved settings were not read"
quit_program
[ "$(byte_at 3768)" = "1" ] || fail "the side-button switch was lost over a restart"

echo "setup screens: all checks passed"
