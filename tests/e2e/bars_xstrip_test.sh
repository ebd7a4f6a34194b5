#!/usr/bin/env bash
# The top bar, the bottom bar and the X-strip under Xvfb with a 24-frame
# animation, at 800 x 600 and 3000 x 2500: the ruler's long ticks stand where
# the frames are, the wide bars repeat their strip's fill, and the strip shows
# the current frame's cell above the end of the layer.
source "$(dirname "$0")/lib.sh"
start_x 3100x2600

lay_out_install

run_at() {
  local W=$1 H=$2
  echo "$W $H 720 576 0" >"$install/resolution.cfg"
  launch
  xdotool mousemove --window "$win" 400 300
  # 23 new frames after the first: 24 in all, the last one current.
  for _ in $(seq 23); do
    xdotool key --window "$win" Insert
    sleep 0.05
    xdotool mousemove --window "$win" 401 301
    sleep 0.05
    xdotool mousemove --window "$win" 400 300
  done
  sleep 1
  xdotool mousemove --window "$win" 401 301
  sleep 0.5
  import -window "$win" "$shot" 2>/dev/null || fail "no screenshot"
  [ -n "${VEL_E2E_KEEP:-}" ] && cp "$shot" "$VEL_E2E_KEEP/bars_${W}x${H}.png"
  [ "$(identify -format "%wx%h" "$shot")" = "${W}x${H}" ] || fail "window size at ${W}x${H}"

  # Ruler: 24 frames label every 2nd and make its tick long; frame 2 and
  # frame 22 carry long ticks of one colour, the columns between are bare
  # (frame 24's tick lies under the current-frame marker).
  local s2 s24 mid
  s2=$(awk -v W="$W" 'BEGIN { printf "%d", 187 + (W - 323) / 23 }')
  s24=$(awk -v W="$W" 'BEGIN { printf "%d", 187 + 21 * (W - 323) / 23 }')
  mid=$(( (187 + s2) / 2 ))
  t2=$(pixel "$shot" "$s2" $((H - 10)))
  t24=$(pixel "$shot" "$s24" $((H - 10)))
  bare=$(pixel "$shot" "$mid" $((H - 10)))
  [ "$t2" = "$t24" ] || fail "${W}x${H}: ticks of frames 2 and 22 differ ($t2, $t24)"
  [ "$t2" != "$bare" ] || fail "${W}x${H}: no tick at frame 2 ($t2)"

  # X-strip: the current (last) frame's cell, then the end of the layer.
  local cell end
  cell=$(pixel "$shot" 20 $((H / 2)))
  end=$(pixel "$shot" 20 $((H - 30)))
  [ "$cell" != "$end" ] || fail "${W}x${H}: no cell for the current frame ($cell)"

  quit_program
}

run_at 800 600
run_at 3000 2500
# On the wide screen the middle of both bars repeats every 256 (top) and
# 200 (bottom) columns: the fill never shows the right end's labels.
for y in 2 6 10; do
  a=$(pixel "$shot" 1000 $y) b=$(pixel "$shot" 1768 $y) c=$(pixel "$shot" 2536 $y)
  [ "$a" = "$b" ] && [ "$b" = "$c" ] || fail "top bar fill row $y: $a $b $c"
done
a=$(pixel "$shot" 900 2499) b=$(pixel "$shot" 1500 2499) c=$(pixel "$shot" 2100 2499)
[ "$a" = "$b" ] && [ "$b" = "$c" ] || fail "bottom bar fill: $a $b $c"
echo "PASS"
