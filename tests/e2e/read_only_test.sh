#!/usr/bin/env bash
# Folders on a read-only disk, at 800 x 600: a save over a file there says
# the disk is read-only, resolution.cfg that cannot be written at quit says
# why, and an installation folder there stops the start naming the folder
# and the reason. The read-only mounts are made in a private mount namespace
# of the program's own, so nothing outside it sees them.
source "$(dirname "$0")/lib.sh"

# Root's own mount namespace, else one in a user namespace; without either
# there is no read-only disk to be had here.
ns=""
for try in "unshare -m" "unshare -rm"; do
  if $try sh -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1"' sh "$E2E_TMP" \
    2>/dev/null; then
    ns="$try"
    break
  fi
done
[ -n "$ns" ] || { echo "SKIP: no private mount namespace here"; exit 77; }

# Runs the program laid out in $install with folder $1 read-only (output in
# out.txt and err.txt).
run_read_only() {
  cd "$install" &&
    exec $ns sh -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && exec ./vel' \
      sh "$1" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt"
}

start_x 800x600
install="$E2E_TMP/install"
lay_out_install

# --- the installation folder read-only: the start stops and says why
code=0
(run_read_only "$install") || code=$?
[ "$code" = "255" ] || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "exit code $code"; }
grep -q "Big problems with the projects path!" "$E2E_TMP/out.txt" || fail "no line on stdout"
grep -q "Cannot make files in the projects folder $install.*: Read-only file system" \
  "$E2E_TMP/err.txt" || { cat "$E2E_TMP/err.txt"; fail "the folder and the reason not named"; }

# --- the animations folder read-only, with a file in it: the save over it
# is refused as a read-only disk, not as a permission, and the file stays.
mkdir -p "$install/Scratch/anims"
echo "the user's walk" >"$install/Scratch/anims/walk.KEL"
# resolution.cfg is a pipe: the quit says it is no file.
mkfifo "$install/resolution.cfg"
(run_read_only "$install/Scratch/anims") &
pid=$!
win=$(wait_window "Velloma") || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "no window"; }
wait_drawn "$win" || fail "the window stayed blank"
key ctrl+s
until_tree || fail "Ctrl+S did not open the requester"
click_field 200 589 # the name field
xdotool key --window "$win" --repeat 12 --delay 5 BackSpace
nudge
type_text "walk"
key Return
# The question whether to replace it, in the bottom panel, its warning
# sign at (270, 545); Yes.
shot_until "$win" "$shot" 270 545 "255,222,0" || fail "no question whether to replace the file"
keep_shot replace_question
# The Yes button's top edge, lighter than the panel.
yes_edge=$(pixel "$shot" 160 506)
click 150 515
until_save_error "$yes_edge"
keep_shot save_read_only
key Escape
until_drawing || fail "Esc did not close the error screen"
close_window "$win"
answer_yes
wait_exit "$pid" 20
[ "$code" = "255" ] || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "exit code $code"; }
grep -q "Save failed: Cannot replace .*walk.KEL: Read-only file system" "$E2E_TMP/out.txt" ||
  { cat "$E2E_TMP/out.txt"; fail "the save was not refused as a read-only disk"; }
[ "$(cat "$install/Scratch/anims/walk.KEL")" = "the user's walk" ] || fail "the file changed"
grep -q "Cannot keep the window and sheet sizes: .*resolution.cfg.*not a file" \
  "$E2E_TMP/out.txt" || { cat "$E2E_TMP/out.txt"; fail "resolution.cfg: no reason"; }
[ -p "$install/resolution.cfg" ] || fail "the pipe was replaced"
echo "PASS"
