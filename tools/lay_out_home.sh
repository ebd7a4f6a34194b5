#!/usr/bin/env bash
# Lays the installation folder out where the user keeps their work: the
# folder named by VELLOMA_HOME, or "Velloma" in the home folder. The program,
# the marker file and the pictures come from the build's installation folder
# ($1); the projects and settings already there are left as they are. Prints
# the folder.
set -euo pipefail
built=$1
home=${VELLOMA_HOME:-${HOME:?}/Velloma}
mkdir -p "$home/gfx"
home=$(cd "$home" && pwd)
cp -R "$built/gfx/." "$home/gfx/"
touch "$home/magicvel40.txt"
# A program still running from here keeps its own file: the new one is
# moved in beside it rather than written over it.
cp "$built/vel" "$home/.vel.new"
mv -f "$home/.vel.new" "$home/vel"
echo "$home"
