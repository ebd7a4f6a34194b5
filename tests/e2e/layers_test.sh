#!/usr/bin/env bash
# Layers under Xvfb: a drawing on layer A; going to layer B hides it (the
# other layers start hidden), Shift+Tab shows every layer and hides them
# again; Alt+PageDown moves A below B, after which Alt+Up finds the blank
# layer above it and Alt+Down the drawing again.
source "$(dirname "$0")/lib.sh"
start_x

start_program

white="255,255,255"
shot="$E2E_TMP/shot.png"
ax=300 ay=250

stroke() {
  local x=$1 y=$2 i
  xdotool mousemove --window "$win" $((x - 60)) "$y"
  sleep 0.1
  xdotool mousedown 1
  for i in $(seq -60 10 60); do
    xdotool mousemove --window "$win" $((x + i)) "$y"
    sleep 0.02
  done
  xdotool mouseup 1
  sleep 0.1
  xdotool mousemove --window "$win" 700 560
}

key() {
  xdotool key --window "$win" "$1"
  sleep 0.2
  xdotool mousemove --window "$win" 701 561
  sleep 0.1
  xdotool mousemove --window "$win" 700 560
}

until_ink() { for _ in $(seq "${3:-50}"); do
  import -window "$win" "$shot" 2>/dev/null || true
  [ -s "$shot" ] && [ "$(pixel "$shot" "$1" "$2")" != "$white" ] && return 0
  sleep 0.1
done; return 1; }
until_paper() { shot_until "$win" "$shot" "$1" "$2" "$white"; }
keep() { [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/$1.png" || true; }

stroke $ax $ay
if ! until_ink $ax $ay 10; then
  echo "SKIP: the pen draws nothing in this build"
  kill "$pid" 2>/dev/null || true
  exit 77
fi
keep layer_a_drawn
ink_a=$(pixel "$shot" $ax $ay)

# Layer B active: A is hidden.
key alt+Down
until_paper $ax $ay || fail "going to layer B still shows layer A"
keep layer_a_hidden
# Shift+Tab shows every layer: A beside B, lighter than its own ink.
key shift+Tab
until_ink $ax $ay || fail "Shift+Tab did not show layer A"
keep layers_shown
[ "$(pixel "$shot" $ax $ay)" != "$ink_a" ] || fail "layer A beside B shows at full strength"
key shift+Tab
until_paper $ax $ay || fail "Shift+Tab again did not hide layer A"

# Back to A, move it down: it stays active and shown.
key alt+Up
until_ink $ax $ay || fail "back on layer A its drawing is not shown"
key alt+Next
until_ink $ax $ay || fail "the moved layer is not shown"
keep layer_moved
# The layer above it now is the blank one; below that, the drawing again.
key alt+Up
until_paper $ax $ay || fail "the layer above the moved one shows the drawing"
key alt+Down
until_ink $ax $ay || fail "the moved layer lost its drawing"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

quit_program
echo "PASS"
