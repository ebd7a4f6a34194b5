#!/usr/bin/env bash
# Figures of the program at rest: for the real program under Xvfb at
# 800 x 600 and 1920 x 1080, puts it in each state a hand puts it in, leaves
# the pointer still and measures over REST_SECONDS (20) the processor time
# of all its threads and their wake-ups (voluntary context switches) per
# second; then times Clear All of 1000 frames with the pointer inside and
# outside the window. Prints a markdown table; a screenshot of each state
# stays in REST_SHOTS (rest_shots) to check that the state was reached.
# States run side by side, each on a display of its own (REST_JOBS, 4).
#   tools/rest_figures.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
export VEL_BUILD_DIR="$build" VEL_SETUP_E2E="$build/tests/vel_setup_e2e" \
  VEL_SHELL_E2E="$build/tests/vel_shell_e2e" X_SEND_CLOSE="$build/tests/x_send_close" \
  VEL_INSTALL_DIR="$build/install" VEL_SOURCE_DIR="$here"
export REST_SECONDS=${REST_SECONDS:-20}
shots=$(mkdir -p "${REST_SHOTS:-rest_shots}" && cd "${REST_SHOTS:-rest_shots}" && pwd)

states="drawing requester setup light about quit_dialog new_dialog
setup_switch setup_tab light_preset light_layer_row new_size_preset new_size_method
icon_click icon_held held_cutout armed_lasso pen_held pointer_on_layers option_popup
marking_menu number_caret setup_list_arrow column_arrow"

# --- one state at one size, in a process of its own: prints one row
if [ "${2:-}" = --one ]; then
  state=$3 W=$4 H=$5
  source "$here/tests/e2e/lib.sh"
  start_x 2048x1536
  export SDL_AUDIODRIVER=dummy VEL_CUE="$E2E_TMP/cue" VEL_REPORT_JOBS=1
  lay_out_install "$VEL_SETUP_E2E"
  echo "$W $H 720 576 0" >"$install/resolution.cfg"
  hz=$(getconf CLK_TCK)
  # The panels keep their places at every size; the sheet and the light
  # table's panel stand in the middle of the screen.
  cx=$((W / 2)) cy=$((H / 2)) mx=$(((W - 800) / 2)) my=$(((H - 600) / 2))
  move() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.2; }
  press() { move "$1" "$2"; xdotool click 1; }
  cue() {
    echo "$1" >"$VEL_CUE"
    for _ in $(seq 50); do
      xdotool mousemove --window "$win" $((400 + RANDOM % 2)) 300
      sleep 0.1
      [ -e "$VEL_CUE" ] || break
    done
    sleep 0.3
  }
  case $state in
  setup | setup_switch | setup_tab | setup_list_arrow) VEL_OPEN_SCREEN=setup launch ;;
  light | light_preset | light_layer_row) VEL_OPEN_SCREEN=light launch ;;
  *) launch ;;
  esac
  move 400 300
  case $state in
  drawing | setup | light) ;;
  requester) cue 1 ;;
  about) cue 40 ;;
  quit_dialog) xdotool key --window "$win" F12 ;;
  new_dialog) cue 2 ;;
  setup_switch) press 611 34 ;;   # "Marking Menu"
  setup_tab) press 646 211 ;;     # the function panel's tab 2
  light_preset) press $((W - 240)) $((H - 25)) ;; # "Use preset" 2
  light_layer_row) press $((434 + mx)) $((126 + my)) ;; # layer B's tint
  new_size_preset) cue 129; press $(((W - 360) / 2 + 187)) $(((H - 290) / 2 + 74)) ;;  # NTSC
  new_size_method) cue 129; press $(((W - 360) / 2 + 13)) $(((H - 290) / 2 + 121)) ;; # fast fit
  icon_click) press 528 540 ;;    # Clear Blue on a blank frame
  icon_held) move 160 442; xdotool mousedown 1 ;; # the zoom icon, no pop-up
  held_cutout | armed_lasso)
    # A line on the sheet, C, and the lasso round it.
    move $((cx - 200)) $((cy - 100))
    drag_right $((cx - 200)) $((cx - 100)) $((cy - 100))
    move $((cx - 220)) $((cy - 130))
    xdotool key --window "$win" c
    if [ "$state" = held_cutout ]; then
      xdotool mousedown --window "$win" 1
      for p in "-150 -130" "-80 -130" "-80 -70" "-220 -70" "-220 -128"; do
        set -- $p; xdotool mousemove --window "$win" $((cx + $1)) $((cy + $2)); sleep 0.05
      done
      xdotool mouseup --window "$win" 1
      move $((cx + 100)) $((cy + 150))
    fi
    ;;
  pen_held) move "$cx" "$cy"; xdotool mousedown 1 ;;
  pointer_on_layers) move $((W - 24)) 44 ;;
  option_popup) hold_option_popup ;;
  marking_menu) move $((cx + 200)) $((cy - 50)); xdotool keydown --window "$win" comma ;;
  number_caret) press 40 $((H - 5)); xdotool type --window "$win" --delay 50 12 ;;
  setup_list_arrow) move 37 $((H - 95)); xdotool mousedown 1 ;;
  column_arrow) move $((W - 16)) $((H - 20)); xdotool mousedown 1 ;;
  esac
  sleep 2
  cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'; }
  # Each thread's name, wake-ups and clock ticks, for REST_THREADS.
  threads() {
    for t in /proc/"$pid"/task/*; do
      echo "$(cat "$t/comm")/${t##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status") $(awk '{print $14 + $15}' "$t/stat")"
    done 2>/dev/null | sort
  }
  [ -z "${REST_THREADS:-}" ] || threads >"$E2E_TMP/threads0"
  c0=$(cpu) s0=$(switches)
  sleep "$REST_SECONDS"
  c1=$(cpu) s1=$(switches)
  if [ -n "${REST_THREADS:-}" ]; then
    threads >"$E2E_TMP/threads1"
    paste -d' ' "$E2E_TMP/threads0" "$E2E_TMP/threads1" |
      awk -v s="$state ${W}x$H" '$5 - $2 || $6 - $3 {print s ": thread " $1 ": " $5 - $2 " wake-ups, " $6 - $3 " ticks"}' >&2
  fi
  import -window "$win" "$shots/${state}_${W}x$H.png"
  awk -v s="$state" -v size="${W}x$H" -v c=$((c1 - c0)) -v w=$((s1 - s0)) -v t="$REST_SECONDS" -v hz="$hz" \
    'BEGIN {printf "| %s | %s | %.1f %% | %d ms | %.1f |\n", s, size, 100 * c / hz / t, 1000 * c / hz, w / t}'
  kill "$pid" 2>/dev/null || true
  exit 0
fi

# --- the long job, at one size: Clear All of 1000 frames, inside and outside
if [ "${2:-}" = --job ]; then
  W=$3 H=$4
  source "$here/tests/e2e/lib.sh"
  start_x 2048x1536
  export SDL_AUDIODRIVER=dummy VEL_REPORT_JOBS=1
  lay_out_install "$VEL_SETUP_E2E"
  echo "$W $H 720 576 0" >"$install/resolution.cfg"
  launch
  out="$E2E_TMP/out.txt"
  ended() { for _ in $(seq 600); do [ "$(grep -c '^job ended' "$out")" -ge "$1" ] && return; sleep 0.1; done; }
  took() { awk -v n="$1" '/^job began/ {if (++b == n) t = $4} /^job ended/ {if (++e == n) print int(($4 - t) / 1000)}' "$out"; }
  xdotool mousemove --window "$win" 40 $((H - 5)); sleep 0.2; xdotool click 1; sleep 0.3
  xdotool type --window "$win" --delay 50 1000; sleep 0.2
  xdotool key --window "$win" Return
  ended 1
  IFS=, read -r wx wy ww wh <<<"$(geometry)"
  n=1 inside="" outside=""
  for way in inside outside inside outside inside outside; do
    # The Clear icon sits 32 px right of Clear Blue in the bottom panel.
    x=560 y=540
    xdotool mousemove --window "$win" "$x" "$y"; sleep 0.1
    xdotool mousedown 1; sleep 0.8
    xdotool mousemove --window "$win" $((x - 30)) $((y + 20)); sleep 0.1
    xdotool mousemove --window "$win" $((x - 70)) $((y + 40)); sleep 0.3
    if [ "$way" = inside ]; then xdotool mouseup 1; else xdotool mouseup 1 mousemove $((wx + ww + 50)) $((wy + wh + 50)); fi
    n=$((n + 1)); ended "$n"
    if [ "$way" = inside ]; then inside="$inside $(took $n)"; else outside="$outside $(took $n)"; fi
    sleep 0.3
  done
  echo "| Clear All of 1000 frames | ${W}x$H | inside:$inside ms | outside:$outside ms |"
  kill "$pid" 2>/dev/null || true
  exit 0
fi

# --- everything, side by side
rows=$(mktemp)
{
  for size in "800 600" "1920 1080"; do
    for s in $states; do echo "$s $size"; done
  done
} | xargs -P "${REST_JOBS:-4}" -L 1 bash -c '"$0" "$1" --one "$2" "$3" "$4" 2>/dev/null || echo "| $2 | $3x$4 | failed | | |"' "$0" "$build" >"$rows"
echo "| state | screen | processor | processor time in ${REST_SECONDS} s | wake-ups a second |"
echo "|---|---|---|---|---|"
for size in 800x600 1920x1080; do
  for s in $states; do grep "^| $s | $size |" "$rows" || true; done
done
echo
echo "| long job | screen | times with the pointer still inside | times with the pointer outside |"
echo "|---|---|---|---|"
"$0" "$build" --job 800 600 2>/dev/null | sed 's/inside://; s/outside://' || echo "| failed |"
"$0" "$build" --job 1920 1080 2>/dev/null | sed 's/inside://; s/outside://' || echo "| failed |"
rm -f "$rows"
