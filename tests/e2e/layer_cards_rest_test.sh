#!/usr/bin/env bash
# The layer cards of a four-frame animation, shown while the pointer rests
# on the layer buttons, cost the real program under Xvfb at most 2 % of a
# core: the cards play the frames at the frame rate, and the loop wakes
# when a card's next picture is due, not every tick. Measured over
# VEL_IDLE_SECONDS (5 unless given) as processor time of the whole process
# in clock ticks, which a busy machine slows but does not add to.
source "$(dirname "$0")/lib.sh"
start_x

idle_s=${VEL_IDLE_SECONDS:-5}
export SDL_AUDIODRIVER=dummy
start_program
hz=$(getconf CLK_TCK)
IFS=, read -r _ _ W H <<<"$(geometry)"

# The X-strip down the left edge between the bars, and the place of the
# cards beside the layer buttons, as pictures.
strip() { convert "$shot" -crop "48x$((H - 30))+0+15" +repage "$1"; }
cards() { convert "$shot" -crop "170x190+$((W - 205))+15" +repage "$1"; }
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]; }
# Shots, the pointer still, until part $1 of the window differs from
# picture $2 (about 15 s at most).
until_changed() {
  local now="$E2E_TMP/now.png"
  for _ in $(seq 150); do
    import -window "$win" "$shot" 2>/dev/null || true
    [ -s "$shot" ] && "$1" "$now" && differ "$2" "$now" && return 0
    sleep 0.1
  done
  return 1
}

# Insert three times: four blank frames, each shown in the X-strip.
xdotool mousemove --window "$win" "$rest_x" "$rest_y"
sleep 0.3
for n in 2 3 4; do
  import -window "$win" "$shot"
  strip "$E2E_TMP/strip_before.png"
  key Insert
  until_changed strip "$E2E_TMP/strip_before.png" || fail "Insert did not add frame $n"
done
keep_shot layer_cards_frames

# The pointer onto layer B's button: the cards show beside it.
import -window "$win" "$shot"
cards "$E2E_TMP/no_cards.png"
xdotool mousemove --window "$win" $((W - 25)) 44
until_changed cards "$E2E_TMP/no_cards.png" || fail "the layer cards did not show"
keep_shot layer_cards_shown

cost_left_alone "$idle_s"
echo "layer cards of four frames: $ticks clock ticks of $hz a second, $wakes wake-ups in $idle_s s"
[ "$ticks" -le $((hz * idle_s / 50)) ] ||
  fail "the layer cards used $ticks clock ticks of $hz a second in $idle_s s (more than 2 % of a core)"

# Still shown after the wait.
import -window "$win" "$shot"
cards "$E2E_TMP/cards_after.png"
differ "$E2E_TMP/no_cards.png" "$E2E_TMP/cards_after.png" || fail "the layer cards went away"

quit_program
echo "layer cards at rest: all checks passed"
