#!/usr/bin/env bash
# Memory that runs out in the middle of a long job never ends the program.
# The real program, its large allocations mapped one by one
# (mmap_threshold), loads a file of one drawing and 9,998 clones of it and
# one of 200 different dense drawings through the file requester. For each
# of several margins of address space above what it holds (the soft limit
# only, set with prlimit while the job's option pop-up is open) it runs
# Clear -> All on the clones and Blue to Black -> All on the drawings: from
# a margin that refuses the job at once to one that lets it finish. At every
# margin the program is still running afterwards and shows either the
# finished job or a notice; with the limit raised again, the notice closed
# and the animation saved through the requester, the saved file holds what
# the notice said: the first N of M frames changed, the others as loaded.
# The program reports each job's end and each notice (VEL_REPORT_JOBS); the
# pointer stays still after each click.
source "$(dirname "$0")/lib.sh"

# The sanitizers reserve far more address space than any of these limits
# leaves.
if grep -qs '^VEL_SANITIZE:BOOL=ON$' "$VEL_BUILD_DIR/CMakeCache.txt"; then
  echo "SKIP: a build with the sanitizers cannot run under an address-space limit"
  exit 77
fi
command -v prlimit >/dev/null || fail "prlimit is not installed"

start_x
install="$E2E_TMP/install"
anims="$install/Scratch/anims"
mkdir -p "$anims"
"$VEL_ANIM_FILES_E2E" clones "$anims/clones.VEL" 9999 || fail "clones.VEL not written"
"$VEL_ANIM_FILES_E2E" drawings "$anims/drawings.VEL" 200 || fail "drawings.VEL not written"
lay_out_install "$VEL_SETUP_E2E"
export SDL_AUDIODRIVER=dummy VEL_REPORT_JOBS=1
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 launch
out="$E2E_TMP/out.txt"

# Where the pop-up's top edge (dark blue over lavender) and its "All",
# lit under the pointer, lie for an icon at height 540 and x $1.
popup_open() {
  [ "$(pixel "$shot" $(($1 - 60)) 493)" = "32,12,137" ] &&
    [ "$(pixel "$shot" $(($1 - 60)) 494)" = "230,230,250" ]
}
all_lit() { [ "$(pixel "$shot" $(($1 - 90)) 571)" = "149,161,214" ]; }
# A notice over the drawing: its grey panel in the middle of the window.
notice_shown() {
  [ "$(pixel "$shot" 400 300)" = "161,161,170" ] && [ "$(pixel "$shot" 300 330)" = "161,161,170" ]
}
# Shots until the test $1 holds of the last one (15 s at most), while the
# program runs (a shot of a window that has gone can wait for ever).
shots_until() {
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || return 1
    import -window "$win" "$shot" 2>/dev/null || true
    [ -s "$shot" ] && "$@" && return 0
    sleep 0.1
  done
  return 1
}
not() { ! "$@"; }
# Pixels of the drawing area clear of the panels that are ink (not paper),
# and that are blue ink, in the last shot.
sheet_ink() { ink_count "$shot" 180 100 440 300; }
sheet_blue() {
  convert "$shot" -crop 440x300+180+100 +repage -fx "b > r + 0.25 ? 1 : 0" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The program's output from line $mark on.
since_mark() { tail -n +"$mark" "$out" | tr -d '\0'; }

# The program ended during $1: what it said, and the last shot.
died() {
  wait_exit "$pid" 1
  keep_shot "memory_shortage_died"
  echo "--- standard output since the job began:"
  since_mark | grep -av "^filename\|^lastState" | tail -20
  echo "--- standard error:"
  tail -20 "$E2E_TMP/err.txt"
  fail "the program ended (exit code $code) during $1"
}

# Fails with $1 while the program runs, else as died.
still_running() {
  kill -0 "$pid" 2>/dev/null && fail "$1"
  died "$1"
}

# Loads $1 from the animations folder by its name typed into the load
# requester's name field.
load() {
  xdotool key --window "$win" ctrl+o
  until_requester || fail "Ctrl+O did not show the requester"
  click_field 200 589
  xdotool type --window "$win" --delay 40 "$1"
  xdotool key --window "$win" Return
  wait_caption "$1" || { since_mark; fail "$1 not loaded: $(xdotool getwindowname "$win")"; }
  shot_until_not "$win" "$shot" 790 4 "60,89,218" || fail "the requester stayed after loading $1"
}

# Saves the animation as $anims/$1.KEL through Save As.
save_as() {
  xdotool key --window "$win" alt+s
  until_requester || fail "Alt+S did not show Save as"
  click_field 200 589
  xdotool key --window "$win" --repeat 20 --delay 10 BackSpace
  xdotool type --window "$win" --delay 40 "$1"
  xdotool key --window "$win" Return
  wait_file "$anims/$1.KEL" || { since_mark; fail "$1.KEL not saved"; }
  wait_caption "$1" || fail "the save of $1 did not finish: $(xdotool getwindowname "$win")"
  shot_until_not "$win" "$shot" 790 4 "60,89,218" || fail "the requester stayed after saving $1"
}

# One job under a limit: loads file $1 (M frames, $2), holds the icon at
# ($3, 540) until its option pop-up opens and moves onto "All"; with the
# soft limit of the address space $4 KB above the program's size, lets go
# there; saves what came of it as $5 and checks it against what the program
# showed. $6 is the kind (as the compare tool names it) of a frame the job
# changed.
run_job() {
  local file=$1 frames=$2 x=$3 margin=$4 name=$5 changed=$6
  local what="$name (a margin of $margin KB)" vm notice n m expect got
  load "$file"
  mark=$(($(wc -l <"$out") + 1))
  xdotool mousemove --window "$win" "$x" 540
  sleep 0.1
  xdotool mousedown 1
  shots_until popup_open "$x" || fail "no option pop-up for $what"
  xdotool mousemove --window "$win" $((x - 30)) 560
  sleep 0.1
  xdotool mousemove --window "$win" $((x - 70)) 580
  shots_until all_lit "$x" || fail "All not chosen for $what"
  vm=$(awk '/^VmSize:/ {print $2}' "/proc/$pid/status")
  prlimit --pid "$pid" --as=$(((vm + margin) * 1024)): || fail "prlimit"
  xdotool mouseup 1

  # The program answers with a job that ends or a notice that refuses it.
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || died "$what"
    since_mark | grep -aq "^job ended\|^notice:" && break
    sleep 0.1
  done
  since_mark | grep -aq "^job ended\|^notice:" || fail "no end of $what"
  kill -0 "$pid" 2>/dev/null || died "$what"
  notice=$(since_mark | grep -a "^notice:" | head -n1 || true)
  echo "$what over VmSize $vm KB: ${notice:-the job finished}"
  since_mark | grep -a "^Not enough memory" | sort | uniq -c | sed 's/^/  stdout:/' || true
  if [ -n "$notice" ]; then
    shots_until notice_shown || still_running "the notice of $what did not show"
    keep_shot "memory_shortage_$name"
  else
    # The finished job shows on the sheet: the first frame cleared, or its
    # drawing in black ink.
    shots_until true || died "$what"
    keep_shot "memory_shortage_$name"
    not notice_shown || fail "a notice with no report after $what"
    if [ "$changed" = blank ]; then
      [ "$(sheet_ink)" = 0 ] || fail "the sheet is not clear after $what"
    else
      [ "$(sheet_ink)" -gt 1000 ] && [ "$(sheet_blue)" = 0 ] ||
        fail "the sheet does not show the drawing in black after $what"
    fi
  fi

  prlimit --pid "$pid" --as=unlimited: || fail "prlimit"
  if [ -n "$notice" ]; then
    xdotool key --window "$win" space
    shots_until not notice_shown || still_running "the notice of $what stayed after Space"
  fi
  kill -0 "$pid" 2>/dev/null || died "$what"
  save_as "$name"

  # What the notice said: "N of M frames" were changed and the others not,
  # or nothing was changed (a refusal); no notice: every frame changed.
  read -r n m <<<"$(sed -n 's/.* \([0-9][0-9]*\) of \([0-9][0-9]*\) frames.*/\1 \2/p' <<<"$notice")"
  if [ -z "$notice" ]; then
    expect="$changed $frames"
  elif [ -z "$n" ] || [ "$n" = 0 ]; then
    expect="same $frames"
  else
    [ "$m" = "$frames" ] || fail "the notice after $what counts $m frames of $frames"
    expect="$changed $n same $((frames - n))"
  fi
  got=$("$VEL_ANIM_FILES_E2E" compare "$anims/$name.KEL" "$anims/$file" | head -n1)
  echo "  saved: $got"
  [ "$got" = "$expect" ] || fail "$name.KEL holds \"$got\", not \"$expect\" as the program showed"
  rm -f "$anims/$name.KEL"
}

# The Clear icon (the bottom panel's red cross) and Blue to Black (its blue
# drop) on an 800 x 600 screen.
for margin in 256 1024 4096; do
  run_job clones.VEL 9999 560 "$margin" "clear_$margin" blank
done
for margin in 1024 16384 65536; do
  run_job drawings.VEL 200 464 "$margin" "ink_$margin" black
done

quit_program
echo "PASS"
