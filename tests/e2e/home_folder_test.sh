#!/usr/bin/env bash
# The installation folder that ./run lays out where the user keeps their
# work: by default "Velloma" in the home folder, elsewhere when VELLOMA_HOME
# names a folder. A new build replaces the program and its pictures there
# and leaves projects and settings alone.
source "$(dirname "$0")/lib.sh"
lay_out_home="$VEL_SOURCE_DIR/tools/lay_out_home.sh"
built="$VEL_INSTALL_DIR"

# Checks that $1 holds the built program, marker file and pictures.
same_as_built() {
  cmp -s "$built/vel" "$1/vel" || fail "$1/vel is not the built program"
  [ -x "$1/vel" ] || fail "$1/vel cannot be run"
  [ -f "$1/magicvel40.txt" ] || fail "no marker file in $1"
  diff -r "$built/gfx" "$1/gfx" >/dev/null || fail "$1/gfx differs from the built pictures"
}

# --- by default a folder "Velloma" in the home folder
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
unset VELLOMA_HOME
home=$("$lay_out_home" "$built") || fail "the lay-out failed"
[ "$home" = "$HOME/Velloma" ] || fail "laid out in $home"
same_as_built "$home"

# --- the program runs there, and its projects and settings are made there
start_x
install="$home"
launch
quit_program
for made in Scratch/anims Scratch/frames Scratch/cutouts Scratch/layouts Scratch/misc; do
  [ -d "$home/$made" ] || fail "no $made in the installation folder"
done
[ -f "$home/resolution.cfg" ] || fail "no resolution.cfg in the installation folder"
[ -f "$home/vel_pro.cfg" ] || fail "no vel_pro.cfg in the installation folder"

# --- a new build: the program and pictures are replaced, the work stays
echo "an animation" >"$home/Scratch/anims/walk.KEL"
echo "1000 700 720 576 0" >"$home/resolution.cfg"
cp "$home/vel_pro.cfg" "$E2E_TMP/settings"
echo "old" >"$home/vel"
picture=$(ls "$built/gfx" | head -n1)
echo "old" >"$home/gfx/$picture"
again=$("$lay_out_home" "$built") || fail "the second lay-out failed"
[ "$again" = "$home" ] || fail "laid out again in $again"
same_as_built "$home"
[ "$(cat "$home/Scratch/anims/walk.KEL")" = "an animation" ] || fail "the animation changed"
[ "$(cat "$home/resolution.cfg")" = "1000 700 720 576 0" ] || fail "resolution.cfg changed"
cmp -s "$E2E_TMP/settings" "$home/vel_pro.cfg" || fail "vel_pro.cfg changed"

# --- VELLOMA_HOME names another folder, also a relative one
mkdir -p "$E2E_TMP/work"
other=$(cd "$E2E_TMP/work" && VELLOMA_HOME=films "$lay_out_home" "$built") || fail "VELLOMA_HOME lay-out failed"
[ "$other" = "$E2E_TMP/work/films" ] || fail "VELLOMA_HOME=films laid out in $other"
same_as_built "$other"
echo "PASS"
