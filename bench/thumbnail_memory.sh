#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Thumbnails made a band at a time, measured as whole processes in one run:
#   five 24-megapixel thumbnails (one strip page, one thread)
#       bands  vs  the whole-bitmap way before  vs  full-scale `djpeg` of the
#       same five files (the peer: a plain decoder writing every pixel out)
#   one 200-megapixel thumbnail: peak memory of the process (peak RSS,
#       /usr/bin/time -v), less the JPEG file it holds in memory, for bands,
#       the whole-bitmap way and djpeg
# The thumbnails of both ways are printed with a checksum of their pixels,
# which must agree. Times are medians of RUNS interleaved runs.
#
# Usage: bench/thumbnail_memory.sh [BUILD_DIR] [WORK_DIR]   (BUILD_DIR
# configured with -DKADRIX_BUILD_BENCH=ON, thumbnail_probe built; djpeg from
# libjpeg-turbo-progs)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
WORK=${2:-$(mktemp -d)}
RUNS=${RUNS:-7}
PROBE="$BUILD/bench/thumbnail_probe"
mkdir -p "$WORK"
cd "$WORK"

for i in 1 2 3 4 5; do
  [ -f "p$i.jpg" ] || "$PROBE" make "p$i.jpg" $((6000 - i * 2)) 4000  # five different files
done
[ -f big.jpg ] || "$PROBE" make big.jpg 16320 12240
PAGE=(p1.jpg p2.jpg p3.jpg p4.jpg p5.jpg)

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
wall() { /usr/bin/time -f '%e' "$@" 2>&1 >/dev/null | tail -1; }
peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}'; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }
mib() { echo "scale=1; $1 / 1048576" | bc -l; }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), runs $RUNS (medians)"
cat "${PAGE[@]}" big.jpg > /dev/null  # into the page cache

if [ "$("$PROBE" bands "${PAGE[@]}" big.jpg)" = "$("$PROBE" whole "${PAGE[@]}" big.jpg)" ]; then
  echo "thumbnails: bands and whole bitmap identical"
else
  echo "thumbnails: bands and whole bitmap DIFFER"
  exit 1
fi

bw=() ww=() dw=()
for _ in $(seq "$RUNS"); do
  bw+=("$(wall "$PROBE" bands "${PAGE[@]}")")
  dw+=("$(wall sh -c 'for f in "$@"; do djpeg -outfile /dev/null "$f"; done' sh "${PAGE[@]}")")
  ww+=("$(wall "$PROBE" whole "${PAGE[@]}")")
done
mb=$(printf '%s\n' "${bw[@]}" | median)
mw=$(printf '%s\n' "${ww[@]}" | median)
md=$(printf '%s\n' "${dw[@]}" | median)
echo "five 24-megapixel thumbnails: bands ${mb}s, whole bitmap ${mw}s, djpeg ${md}s:" \
  "bands $(ratio "$mb" "$md")x djpeg, whole $(ratio "$mw" "$md")x djpeg"

size=$(stat -c %s big.jpg)
b=$(( $(peak_kib "$PROBE" bands big.jpg) * 1024 ))
w=$(( $(peak_kib "$PROBE" whole big.jpg) * 1024 ))
d=$(( $(peak_kib djpeg -outfile /dev/null big.jpg) * 1024 ))
echo "200-megapixel thumbnail ($(mib "$size") MiB file held in memory):" \
  "peak RSS bands $(mib "$b") MiB ($(mib $((b - size))) MiB besides the file)," \
  "whole bitmap $(mib "$w") MiB ($(mib $((w - size))) MiB besides the file), djpeg $(mib "$d") MiB"
