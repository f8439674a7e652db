#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A year of photos in one plain package, measured as whole processes in one
# run, each against its peer on the same pictures:
#   kadrix-pak list, cold and warm  vs  unzip -l of a stored zip of them
#       (time and peak memory; cold: both files dropped from the page cache
#       before each run, as after a reboot)
#   the save after renaming one picture (package_probe save: open, rename,
#       save to a new file, flushed to disk)  vs  cp of the package file, and
#       cp then sync of the copy (time and peak memory, the package file in
#       the page cache for all)
#   the windows opening the package (window_probe, offscreen, warm cache):
#       the first page's time from the start of the process, the resident
#       memory then and after the grid was scrolled over every picture, and
#       the same for a package of the first half of the pictures (what the
#       second half costs; a package of them twice would pass the 2 GiB the
#       format can state)
# Times are medians of RUNS interleaved runs.
#
# Usage: bench/package_scale.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR configured with -DKADRIX_BUILD_BENCH=ON, kadrix-pak,
#   package_probe and window_probe built; COUNT pictures (1980) of WIDTH x HEIGHT (1600 x 1200,
#   about 1 MB each) are made in WORK_DIR unless there already.
set -euo pipefail
BUILD=$(realpath "${1:-build}")
WORK=${2:-$(mktemp -d)}
RUNS=${RUNS:-5}
COUNT=${COUNT:-1980}
WIDTH=${WIDTH:-1600}
HEIGHT=${HEIGHT:-1200}
PROBE="$BUILD/bench/package_probe"
PAK="$BUILD/tools/kadrix-pak"
WINDOW="$BUILD/bench/window_probe"
mkdir -p "$WORK/pictures"
cd "$WORK"

if [ "$(find pictures -name '*.jpg' | wc -l)" -ne "$COUNT" ]; then
  rm -f pictures/*.jpg album.pak album.zip
  "$PROBE" make pictures "$COUNT" "$WIDTH" "$HEIGHT"
fi
[ -f album.pak ] || "$PAK" create album.pak pictures/*.jpg
[ -f album.zip ] || (cd pictures && zip -0 -q ../album.zip ./*.jpg)

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# "seconds peak-KiB" of one run of a command, its output dropped.
measure() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }
# Drops a file from the page cache (its pages are clean: no root needed).
uncache() { python3 -c 'import os,sys
for f in sys.argv[1:]:
    fd = os.open(f, os.O_RDONLY); os.fdatasync(fd); os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED); os.close(fd)' "$@"; }
report() {  # name, our runs, peer runs (each "seconds KiB")
  local t p m q
  t=$(printf '%s\n' "${@:2:$RUNS}" | cut -d' ' -f1 | median)
  m=$(printf '%s\n' "${@:2:$RUNS}" | cut -d' ' -f2 | median)
  p=$(printf '%s\n' "${@:$((RUNS + 2))}" | cut -d' ' -f1 | median)
  q=$(printf '%s\n' "${@:$((RUNS + 2))}" | cut -d' ' -f2 | median)
  echo "$1: ${t}s ${m} KiB  vs peer ${p}s ${q} KiB  ->  $(ratio "$t" "$p")x time, $((m - q)) KiB more"
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), runs $RUNS (medians)"
echo "package: $COUNT pictures, $(stat -c %s album.pak) bytes; zip $(stat -c %s album.zip) bytes"

ours=() peer=()
for _ in $(seq "$RUNS"); do
  uncache album.pak album.zip
  ours+=("$(measure "$PAK" list album.pak)")
  uncache album.pak album.zip
  peer+=("$(measure unzip -l album.zip)")
done
report "list, cold (kadrix-pak list vs unzip -l)" "${ours[@]}" "${peer[@]}"

ours=() peer=()
cat album.pak album.zip >/dev/null
for _ in $(seq "$RUNS"); do
  ours+=("$(measure "$PAK" list album.pak)")
  peer+=("$(measure unzip -l album.zip)")
done
report "list, warm (kadrix-pak list vs unzip -l)" "${ours[@]}" "${peer[@]}"

ours=() peer=()
for _ in $(seq "$RUNS"); do
  cat album.pak >/dev/null
  rm -f saved.pak copy.pak
  ours+=("$(measure "$PROBE" save album.pak saved.pak)")
  rm -f saved.pak copy.pak
  peer+=("$(measure cp album.pak copy.pak)")
done
report "save after one rename (package_probe save vs cp)" "${ours[@]}" "${peer[@]}"
# The save flushes the new file to disk before it takes the name; cp does not.
flushed=()
for _ in $(seq "$RUNS"); do
  rm -f copy.pak
  flushed+=("$(measure sh -c 'cp album.pak copy.pak && sync copy.pak')")
done
report "save after one rename (package_probe save vs cp, then sync of the copy)" "${ours[@]}" "${flushed[@]}"
"$PROBE" save album.pak saved.pak
if cmp -s <("$PAK" list --tsv saved.pak | cut -f2 | tail -n +2) <("$PAK" list --tsv album.pak | cut -f2 | tail -n +2); then
  echo "saved package: the other names as they were"
else
  echo "saved package: names DIFFER"
fi
rm -f saved.pak copy.pak

half=$(find pictures -name '*.jpg' | sort | head -n $((COUNT / 2)))
# shellcheck disable=SC2086
[ -f half.pak ] || "$PAK" create half.pak $half
for package in half.pak album.pak; do
  cat "$package" >/dev/null
  echo "windows, $package ($(stat -c %s "$package") bytes):"
  QT_QPA_PLATFORM=offscreen "$WINDOW" "$package" | sed 's/^/  /'
done
