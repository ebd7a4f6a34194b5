#!/usr/bin/env bash
# Layers under Xvfb: a drawing on layer A; going to layer B hides it (the
# other layers start hidden), Shift+Tab shows every layer and hides them
# again; Alt+PageDown moves A below B, after which Alt+Up finds the blank
# layer above it and Alt+Down the drawing again.
source "$(dirname "$0")/lib.sh"
start_x

start_program

rest_y=560
ax=300 ay=250

# The layer list at the top right shows the active layer's row in blue and
# the others in grey; x 770 lies left of each row's boxes, in the first row
# at y 28 and in the second at y 44.
row_active="149,161,214" row_plain="190,190,210"
# Whether the last shot shows the second row as the active one, the first
# as plain, and ink at ($1, $2). Before Alt+PageDown layer A was active in
# the first row with its ink shown, so ink alone would take that screen for
# the one after the move; the active row one lower is what only the moved
# layer's screen shows.
second_row_with_ink() {
  [ "$(pixel "$shot" 770 44)" = "$row_active" ] && [ "$(pixel "$shot" 770 28)" = "$row_plain" ] &&
    [ "$(pixel "$shot" "$1" "$2")" != "$white" ]
}

stroke_or_skip $ax $ay
keep_shot layer_a_drawn
ink_a=$(pixel "$shot" $ax $ay)

# Layer B active: A is hidden.
key alt+Down
until_paper $ax $ay || fail "going to layer B still shows layer A"
keep_shot layer_a_hidden
# Shift+Tab shows every layer: A beside B, lighter than its own ink.
key shift+Tab
until_ink $ax $ay || fail "Shift+Tab did not show layer A"
keep_shot layers_shown
[ "$(pixel "$shot" $ax $ay)" != "$ink_a" ] || fail "layer A beside B shows at full strength"
key shift+Tab
until_paper $ax $ay || fail "Shift+Tab again did not hide layer A"

# Back to A, move it down: it stays active and shown.
key alt+Up
until_ink $ax $ay || fail "back on layer A its drawing is not shown"
key alt+Next
if ! shots_until second_row_with_ink $ax $ay; then
  [ "$(pixel "$shot" 770 44)" = "$row_active" ] || fail "Alt+PageDown did not move the active layer a row down"
  fail "the moved layer is not shown"
fi
keep_shot layer_moved
# The layer above it now is the blank one; below that, the drawing again.
key alt+Up
until_paper $ax $ay || fail "the layer above the moved one shows the drawing"
key alt+Down
until_ink $ax $ay || fail "the moved layer lost its drawing"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

quit_program
echo "PASS"
