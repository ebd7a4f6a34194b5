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
# New Size to "Full 2K" on 200 frames of 50 drawings held over clones, at
# margins from one that refuses it at once to one that lets it finish,
# changes every frame or none: the saved file holds every frame as loaded
# at the old size after a notice, or every frame centred on the new sheet
# after none, and the program loads it back.
# With the limit at what the program holds, strokes drawn and a lasso cut
# round some of them, the drawing is still on the frame once the limit is
# raised and the frame flipped away and back; a window resize and full
# screen and back leave the program running, and once the limit is raised
# a stroke draws ink.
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
"$VEL_ANIM_FILES_E2E" held "$anims/held.KEL" 200 4 || fail "held.KEL not written"
lay_out_install "$VEL_SETUP_E2E"
export SDL_AUDIODRIVER=dummy VEL_REPORT_JOBS=1
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 launch
out="$E2E_TMP/out.txt"

# The pop-up's "All", lit under the pointer, for an icon at height 540 and
# x $1.
all_lit() { [ "$(pixel "$shot" $(($1 - 90)) 571)" = "149,161,214" ]; }
# A notice over the drawing: its grey panel in the middle of the window
# (at (400, 300) and (300, 330) in an 800 x 600 one).
notice_shown() {
  local w h
  read -r w h <<<"$(identify -format "%w %h" "$shot")"
  [ "$(pixel "$shot" $((w / 2)) $((h / 2)))" = "161,161,170" ] &&
    [ "$(pixel "$shot" $((w / 2 - 100)) $((h / 2 + 30)))" = "161,161,170" ]
}
not() { ! "$@"; }
# Pixels of the drawing area clear of the panels that are ink (not paper),
# and that are blue ink, in the last shot.
sheet_ink() { ink_count "$shot" 180 100 440 300; }
sheet_blue() {
  convert "$shot" -crop 440x300+180+100 +repage -fx "b > r + 0.25 ? 1 : 0" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}
# Whether the drawing area shows the first frame as a job that changed it to
# kind $1 leaves it: clear (blank), or its drawing in black ink (black).
sheet_shows() {
  if [ "$1" = blank ]; then
    [ "$(sheet_ink)" = 0 ]
  else
    [ "$(sheet_ink)" -gt 1000 ] && [ "$(sheet_blue)" = 0 ]
  fi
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

# The file whose animation the program holds as loaded, unchanged since,
# or nothing: a job that changed no frame leaves no file to load again.
as_loaded=""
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
  as_loaded=$1
}
# Loads $1 unless the program holds it as loaded already.
load_unless_held() { [ "$as_loaded" = "$1" ] || load "$1"; }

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

# With the soft limit of the address space $1 KB above the program's size,
# runs the rest of the arguments (the click that answers), then waits for
# the job's end or the notice that refuses it; $2 names it. Sets vm and
# notice.
answer_under_limit() {
  local margin=$1 what=$2
  shift 2
  vm=$(awk '/^VmSize:/ {print $2}' "/proc/$pid/status")
  prlimit --pid "$pid" --as=$(((vm + margin) * 1024)): || fail "prlimit"
  "$@"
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
}

# With the limit raised, the notice (when $notice holds one) closed with
# Space, saves the animation as $2; $1 names the job.
raise_limit_and_save() {
  prlimit --pid "$pid" --as=unlimited: || fail "prlimit"
  if [ -n "$notice" ]; then
    xdotool key --window "$win" space
    shots_until not notice_shown || still_running "the notice of $1 stayed after Space"
  fi
  kill -0 "$pid" 2>/dev/null || died "$1"
  save_as "$2"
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
  load_unless_held "$file"
  mark=$(($(wc -l <"$out") + 1))
  xdotool mousemove --window "$win" "$x" 540
  sleep 0.1
  xdotool mousedown 1
  shots_until popup_open "" "$x" || fail "no option pop-up for $what"
  xdotool mousemove --window "$win" $((x - 30)) 560
  sleep 0.1
  xdotool mousemove --window "$win" $((x - 70)) 580
  shots_until all_lit "$x" || fail "All not chosen for $what"
  answer_under_limit "$margin" "$what" xdotool mouseup 1
  since_mark | grep -a "^Not enough memory" | sort | uniq -c | sed 's/^/  stdout:/' || true
  if [ -n "$notice" ]; then
    shots_until notice_shown || still_running "the notice of $what did not show"
    keep_shot "memory_shortage_$name"
  else
    # The finished job shows on the sheet: the first frame cleared, or its
    # drawing in black ink. The tick that ends the job draws nothing, and
    # the screen until the next one still shows the job's progress over the
    # first frame as loaded (ink on the clones, blue on the drawings): shots
    # until the sheet shows what the job made, the checks below on the last.
    shots_until sheet_shows "$changed" || kill -0 "$pid" 2>/dev/null || died "$what"
    keep_shot "memory_shortage_$name"
    not notice_shown || fail "a notice with no report after $what"
    if [ "$changed" = blank ]; then
      [ "$(sheet_ink)" = 0 ] || fail "the sheet is not clear after $what"
    else
      [ "$(sheet_ink)" -gt 1000 ] && [ "$(sheet_blue)" = 0 ] ||
        fail "the sheet does not show the drawing in black after $what"
    fi
  fi

  raise_limit_and_save "$what" "$name"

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
  got=$("$VEL_ANIM_FILES_E2E" compare "$anims/$name.KEL" "$anims/$file") ||
    fail "$name.KEL does not decode after $what"
  got=$(head -n1 <<<"$got")
  echo "  saved: $got"
  [ "$got" = "$expect" ] || fail "$name.KEL holds \"$got\", not \"$expect\" as the program showed"
  rm -f "$anims/$name.KEL"
  # A job that changed no frame leaves the file as loaded.
  [ "$got" = "same $frames" ] && as_loaded=$file || as_loaded=""
}

# The Clear icon (the bottom panel's red cross) and Blue to Black (its blue
# drop) on an 800 x 600 screen.
for margin in 256 1024 4096; do
  run_job clones.VEL 9999 560 "$margin" "clear_$margin" blank
done
for margin in 1024 16384 65536; do
  run_job drawings.VEL 200 464 "$margin" "ink_$margin" black
done

# --- New Size
# The New Size icon (the top panel's crop mark) opens its dialog, whose
# title bar lies across (300, 163) on an 800 x 600 screen; the "Full 2K"
# preset's box shows its tick at (406, 332), and OK is at (257, 410).
dialog_open() { [ "$(pixel "$shot" 300 163)" = "60,89,218" ]; }
notice_not_dialog() { notice_shown && not dialog_open; }
full_2k_ticked() { dialog_open && [ "$(pixel "$shot" 406 332)" = "32,12,137" ]; }
# Clicks ($1, $2) and leaves the pointer there.
click_still() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.1
  xdotool click 1
}

# The resize of the animation of held.KEL (200 frames of 720 x 576) to Full
# 2K with the soft limit $1 KB above the program's size: the program goes
# on and shows the finished job or its notice; with the limit raised and
# the notice closed, the animation saved as resize_$1.KEL holds every frame
# as loaded after the notice, or every frame centred on the 2048 x 1556
# sheet after none; a copy of the file loads in the program, which then
# holds what it holds: held.KEL as loaded after a notice.
resize_job() {
  local margin=$1 name=resize_$1 what="New Size (a margin of $1 KB)" vm notice expect got
  load_unless_held held.KEL
  mark=$(($(wc -l <"$out") + 1))
  click_still 256 44
  shots_until dialog_open || fail "no New Size dialog for $what"
  click_still 407 330
  shots_until full_2k_ticked || fail "Full 2K not chosen for $what"
  xdotool mousemove --window "$win" 257 410
  sleep 0.1
  answer_under_limit "$margin" "$what" xdotool click 1
  since_mark | grep -a "^job \|^Not enough memory\|^resize:" | sed 's/ at [0-9]* us//' | sort |
    uniq -c | sed 's/^/  stdout:/' || true
  if [ -n "$notice" ]; then
    # The New Size dialog's face is the notice's grey where notice_shown
    # looks, and a program that lags behind may still show the dialog after
    # the notice's line: the notice, whose title lies lower (at 213 at the
    # highest, with three lines), with the dialog's title bar gone from
    # (300, 163).
    shots_until notice_not_dialog || still_running "the notice of $what did not show"
  else
    shots_until not dialog_open || died "$what"
    not notice_shown || fail "a notice with no report after $what"
  fi
  keep_shot "memory_shortage_$name"

  raise_limit_and_save "$what" "$name"

  # After a notice the animation is as loaded; after none every frame has
  # the new size, its drawing in the middle.
  if [ -n "$notice" ]; then
    expect="same 200 clones 150 size 720 576"
  else
    expect="centred 200 clones 150 size 2048 1556"
  fi
  got=$("$VEL_ANIM_FILES_E2E" compare "$anims/$name.KEL" "$anims/held.KEL") ||
    fail "$name.KEL does not decode after $what"
  got=$(tr '\n' ' ' <<<"$got")
  got=${got% }
  echo "  saved: $got"
  [ "$got" = "$expect" ] || fail "$name.KEL holds \"$got\", not \"$expect\" as the program showed"
  # The program reads it back: a load of the same file under a new name
  # puts that name in the caption.
  mv "$anims/$name.KEL" "$anims/back_$margin.KEL"
  load "back_$margin.KEL"
  rm -f "$anims/back_$margin.KEL"
  [ -z "$notice" ] && as_loaded="" || as_loaded=held.KEL
}

# A six-layer file: its load takes its sheet size.
for margin in 16384 22528 29184 32768; do
  resize_job "$margin"
done
quit_program

# --- Strokes, a cut, a window resize and full screen at the limit
# The sheet at its first size again (the program kept the last one).
rm -f "$install/resolution.cfg"
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 launch

# The limit at what the program holds; what it says from here on is $1's.
limit_at_size() {
  local vm
  mark=$(($(wc -l <"$out") + 1))
  vm=$(awk '/^VmSize:/ {print $2}' "/proc/$pid/status")
  prlimit --pid "$pid" --as=$((vm * 1024)): || fail "prlimit"
  echo "$1 with the limit at VmSize $vm KB"
}
# Four strokes 40 pixels apart from height $2 down, centred at x $1.
strokes() {
  local y
  for y in $2 $(($2 + 40)) $(($2 + 80)) $(($2 + 120)); do
    stroke "$1" "$y"
    until_ink "$1" "$y" || still_running "no stroke at ($1, $y) with the limit at the program's size"
  done
}
# A notice closed with Space once the limit is raised, when one shows.
close_notice() {
  if notice_shown; then
    since_mark | grep -a "^notice:" | sed 's/^/  /'
    xdotool key --window "$win" space
    shots_until not notice_shown || still_running "the notice after $1 stayed after Space"
  fi
}

# The cut: strokes from (240..360, 200) to (240..360, 320), 5 pixels apart;
# X, and the lasso
# round the two in the middle, released at its start; Esc. A cut refused
# with a notice leaves the frame as it was; one that was made leaves the
# rest of the drawing on the frame and the cut part in the cutout, which,
# got back (B) and laid where it was picked up (a click with O held), makes
# the drawing whole again.
limit_at_size "A cut"
strokes 300 200
# More strokes between them, as a person goes on drawing: their undo copies
# use up the room the let-go reserve made, so that the drawing may no longer
# be stored when the cut comes.
for y in $(seq 205 5 310); do
  [ $(((y - 200) % 40)) = 0 ] || stroke 300 "$y"
done
# The last one, at 315, is let go only once its end shows at (355, 315): the
# strokes are then drawn whole, and the ink counted is all they leave. Ink in
# its middle shows while the stroke is half drawn; and a program that lags
# behind may take the last moves with the let-go and stop the stroke short.
steps=()
for ((x = 240; x <= 360; x += 10)); do
  steps+=(mousemove --window "$win" "$x" 315 sleep 0.02)
done
xdotool mousemove --window "$win" 240 315 sleep 0.1 mousedown 1 "${steps[@]}"
until_ink 355 315 || still_running "no end of the stroke at (355, 315) with the limit at the program's size"
xdotool mouseup 1 sleep 0.1 mousemove --window "$win" "$rest_x" "$rest_y"
until_ink 300 315 || still_running "no stroke at (300, 315) with the limit at the program's size"
shots_until true || died "the strokes"
sheet_ink_before=$(sheet_ink)
xdotool mousemove --window "$win" 230 220
sleep 0.1
xdotool key --window "$win" x
lasso_cut() {
  local p steps=()
  for p in "300 220" "370 220" "370 260" "370 300" "300 300" "230 300" "230 260" "230 222"; do
    set -- $p
    steps+=(mousemove --window "$win" "$1" "$2" sleep 0.05)
  done
  xdotool mousedown 1 "${steps[@]}" mouseup 1
}
lasso_cut
# The cut is held at the pointer (ink left of where any stroke is), or a
# notice refuses it.
cut_held() { [ "$(ink_count "$shot" 180 190 45 60)" -gt 0 ]; }
cut_answered() { notice_shown || cut_held; }
shots_until cut_answered || still_running "neither a cutout nor a notice after the cut"
keep_shot memory_shortage_cut
cut_refused=no
notice_shown && cut_refused=yes
xdotool key --window "$win" Escape
prlimit --pid "$pid" --as=unlimited: || fail "prlimit"
close_notice "the cut"
# A blank frame after this one, then back.
xdotool key --window "$win" Insert
sheet_blank() { [ "$(sheet_ink)" = 0 ]; }
shots_until sheet_blank || still_running "Insert did not show a blank frame"
xdotool key --window "$win" 1
shots_until not sheet_blank || still_running "1 did not go back to the first frame"
ink_as_before() { [ "$(sheet_ink)" = "$sheet_ink_before" ]; }
if [ "$cut_refused" = yes ]; then
  shots_until ink_as_before ||
    still_running "the frame shows $(sheet_ink) pixels of ink after the refused cut, $sheet_ink_before before it"
  echo "  the cut was refused; the frame shows the strokes as before: $sheet_ink_before pixels of ink"
else
  # The cut part has left the frame, the rest has not.
  ink_cut_away() { [ "$(sheet_ink)" -lt "$sheet_ink_before" ] && [ "$(sheet_ink)" -gt 0 ]; }
  shots_until ink_cut_away ||
    still_running "the frame shows $(sheet_ink) pixels of ink after the cut, $sheet_ink_before before it"
  keep_shot memory_shortage_after_cut
  echo "  the cut was made: the frame keeps $(sheet_ink) of $sheet_ink_before pixels of ink"
  xdotool mousemove --window "$win" 500 450
  sleep 0.1
  xdotool key --window "$win" b
  xdotool keydown --window "$win" o
  at_origin() { [ "$(pixel "$shot" 300 240)" != "$white" ]; }
  shots_until at_origin || still_running "the cutout got back did not show where it was picked up"
  xdotool click 1
  xdotool keyup o
  xdotool key --window "$win" Escape
  xdotool mousemove --window "$win" "$rest_x" "$rest_y"
  shots_until ink_as_before ||
    still_running "the frame shows $(sheet_ink) pixels of ink with the cutout laid back, $sheet_ink_before before the cut"
  echo "  laid back where it was picked up, the cutout makes the drawing whole: $sheet_ink_before pixels of ink"
fi
keep_shot memory_shortage_cut_whole

# The window: strokes from (440..560, 200) down, then the window resized to
# 1000 x 750, full screen and back.
limit_at_size "A window resize and full screen"
strokes 500 200
# The program's window as shown (its id may change), and its geometry.
find_window() {
  win=$(xdotool search --onlyvisible --name "Velloma" 2>/dev/null | head -n1 || true)
  [ -n "$win" ]
}
# Rows in the lowest tenth of the last shot that are mostly the bottom
# bar's lavender: the program has drawn its screen to the window's bottom
# edge, whatever its size.
bar_rows() {
  convert "$shot" -gravity south -crop 100%x10%+0+0 +repage \
    -fill black +opaque "rgb(230,230,250)" -fill white -opaque "rgb(230,230,250)" \
    -scale "1x$(($(identify -format %h "$shot") / 10))!" -depth 8 txt:- |
    awk -F'[(,)]' 'NR > 1 && $3 > 127 { n++ } END { print n + 0 }'
}
# Lines of the error output in which the program says it kept its mode.
kept_mode() { grep -ac "^Couldn't set .* video mode\|^Couldn't switch .* full screen" "$E2E_TMP/err.txt" || true; }
# Whether the program has answered: in a new shot of its window it shows a
# notice, or is drawn to its bottom edge at the size $2 x $3 ($1 "is") or
# at another size ($1 "not"), or it has said that it kept its mode since
# $kept such lines.
window_answered() {
  local w h
  [ "$(kept_mode)" -gt "$kept" ] && return 0
  find_window || return 1
  read -r w h <<<"$(xwininfo -id "$win" | awk '/Width/ {w = $2} /Height/ {h = $2} END {print w, h}')"
  import -window "$win" "$shot" 2>/dev/null || return 1
  notice_shown && return 0
  case $1 in
    is) [ "$w x $h" = "$2 x $3" ] || return 1 ;;
    not) [ "$w x $h" != "$2 x $3" ] || return 1 ;;
  esac
  [ "$(bar_rows)" -ge 3 ]
}
# Shots until window_answered holds (15 s at most), while the program runs.
until_window() {
  local end=$((SECONDS + 15))
  while [ "$SECONDS" -lt "$end" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    window_answered "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Each step is taken (the window drawn at its new size, full screen over
# the display, the window again), or refused with a notice or a word on the
# error output.
kept=$(kept_mode)
xdotool windowsize --sync "$win" 1000 750
until_window is 1000 750 || still_running "the program did not answer the window's new size: $(geometry)"
keep_shot memory_shortage_window_resized
echo "  resized: $(geometry)"
kept=$(kept_mode)
xdotool key --window "$win" F9
until_window is 1280 1024 || still_running "F9 did not answer: $(geometry)"
keep_shot memory_shortage_full_screen
echo "  F9: $(geometry)"
kept=$(kept_mode)
# Its answer leaves the size the window has before the key, or says that it
# kept its mode: when the first F9 was refused the window is not at 1280 x
# 1024 before the key either, and that screen is no answer.
read -r was_w was_h <<<"$(xwininfo -id "$win" | awk '/Width/ {w = $2} /Height/ {h = $2} END {print w, h}')"
xdotool key --window "$win" F9
until_window not "$was_w" "$was_h" || still_running "F9 again did not answer: $(geometry)"
keep_shot memory_shortage_window_again
echo "  F9 again: $(geometry)"
grep -a "^Couldn't" "$E2E_TMP/err.txt" | sed 's/^/  stderr: /' || true
prlimit --pid "$pid" --as=unlimited: || fail "prlimit"
kill -0 "$pid" 2>/dev/null || died "the window resize and full screen"
close_notice "the window resize and full screen"
# A stroke through (400, 300), paper in the middle of the sheet whether
# the program's screen is 800 x 600 or 1000 x 750, shows ink. Shots until
# the screen is drawn to its bottom edge with paper there: the answer to F9
# again, or to Space on a notice, may not be drawn yet.
paper_in_middle() { [ "$(pixel "$shot" 400 300)" = "$white" ] && [ "$(bar_rows)" -ge 3 ]; }
shots_until paper_in_middle || still_running "no paper at (400, 300) after the window resize"
stroke 400 300
until_ink 400 300 || still_running "a stroke after the window resize and full screen drew no ink"
keep_shot memory_shortage_drawn_after_window
echo "  a stroke draws ink"

quit_program
echo "PASS"
