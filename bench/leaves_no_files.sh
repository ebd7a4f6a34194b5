#!/bin/sh
# Runs the benchmarks that write files ($1 is the benchmark program) with a
# temporary folder of their own: their files must appear there while they
# run, and be gone once they have ended.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
TMPDIR="$dir" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$1" \
  --benchmark_filter='BM_LoadCutout$|BM_SoundLoad/0|BM_ListFolderInTree|BM_SequenceExportTGA/cold:0' \
  --benchmark_min_time=0.01 >/dev/null 2>&1 &
pid=$!
seen=no
while kill -0 "$pid" 2>/dev/null; do
  [ -n "$(ls -A "$dir")" ] && seen=yes
  sleep 0.02
done
wait "$pid"
[ "$seen" = yes ] || { echo "the benchmarks wrote nothing in TMPDIR"; exit 1; }
left=$(ls -A "$dir")
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
