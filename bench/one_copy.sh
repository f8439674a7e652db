#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Loading and saving large packages through kadrix-pak, against the peers that
# bound them, measured side by side in one run:
#   plain `list` of a ~500 MiB package   vs  cat FILE > /dev/null
#   compressed + encrypted `list`        vs  the cipher and the decoder alone on
#                                            the same bytes (payload_bench)
#   sealed `list` of a stored ~500 MiB    vs  `age -d` of the same payload (an
#     package                                  X25519 identity: no key derivation
#                                              on its side; ours, timed on a
#                                              one-picture sealed package, is
#                                              subtracted)
#   plain `create` of ~1 GiB              vs  dd conv=fsync of the same bytes
# Peak memory is the whole process's peak RSS (/usr/bin/time -v). Each time is
# the median of RUNS runs, the file in the page cache; the ratios are what
# counts on a shared machine.
#
# Usage: bench/one_copy.sh [BUILD_DIR] [WORK_DIR]   (BUILD_DIR configured with
# -DKADRIX_BUILD_BENCH=ON, kadrix-pak and payload_bench built; age and
# age-keygen installed)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
WORK=${2:-$(mktemp -d)}
RUNS=${RUNS:-5}
PAK="$BUILD/tools/kadrix-pak"
PEER="$BUILD/bench/payload_bench"
mkdir -p "$WORK"
cd "$WORK"

# A noise picture (JPEG of noise barely compresses, like a photo album) made
# once by kadrix-pak itself from a BMP, then repeated to the sizes wanted.
if [ ! -f noise.jpg ]; then
  python3 - <<'PY'
import os, struct
w, h = 2400, 1800
row = (w * 3 + 3) & ~3
pixels = os.urandom(row * h)
head = b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open('noise.bmp', 'wb').write(head + info + pixels)
PY
  "$PAK" create seed.pak noise.bmp
  # The JPEG bytes kadrix-pak encoded are the plain package's data block: 2
  # flag bytes, 25 of container fields and 40 of the inner package before it.
  size=$("$PAK" list --tsv seed.pak | cut -f6)
  tail -c +68 seed.pak | head -c "$size" > noise.jpg
  rm -f seed.pak noise.bmp
fi
printf 'bench\n' > key.txt
pictures() {  # pictures MIB: enough copies of noise.jpg for MIB mebibytes
  local n=$(( ($1 << 20) / $(stat -c %s noise.jpg) + 1 ))
  for _ in $(seq "$n"); do printf 'noise.jpg\n'; done
}
[ -f plain.pak ] || pictures 500 | xargs "$PAK" create plain.pak
[ -f sealed.pak ] || pictures 120 | xargs "$PAK" create sealed.pak --compress --password-file key.txt
[ -f sealed-plain.pak ] || pictures 120 | xargs "$PAK" create sealed-plain.pak
[ -f strong.pak ] || pictures 500 | xargs "$PAK" create strong.pak --strong --password-file key.txt
[ -f strong-one.pak ] || "$PAK" create strong-one.pak --strong --password-file key.txt noise.jpg
[ -f age.key ] || age-keygen -o age.key 2>/dev/null
[ -f plain.age ] || age -r "$(age-keygen -y age.key)" -o plain.age plain.pak
pictures 1024 > big.list

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# "wall cpu" seconds of one run (cpu: user + system of the command and its children).
times() { /usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1, $2 + $3}'; }
peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}'; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }
# compare NAME PEER_NAME: interleaved runs of the two commands set in A and B
# (arrays), both seeing the same machine; prints the medians and the ratios.
compare() {
  local aw=() ac=() bw=() bc=() t
  for _ in $(seq "$RUNS"); do
    [ -n "${BEFORE:-}" ] && eval "$BEFORE"
    t=$(times "${A[@]}"); aw+=("${t% *}"); ac+=("${t#* }")
    [ -n "${BEFORE:-}" ] && eval "$BEFORE"
    t=$(times "${B[@]}"); bw+=("${t% *}"); bc+=("${t#* }")
  done
  local maw mac mbw mbc
  maw=$(printf '%s\n' "${aw[@]}" | median); mac=$(printf '%s\n' "${ac[@]}" | median)
  mbw=$(printf '%s\n' "${bw[@]}" | median); mbc=$(printf '%s\n' "${bc[@]}" | median)
  echo "$1: wall ${maw}s vs $2 ${mbw}s = $(ratio "$maw" "$mbw")x; cpu ${mac}s vs ${mbc}s = $(ratio "$mac" "$mbc")x"
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), runs $RUNS (medians)"
cat plain.pak sealed.pak > /dev/null  # into the page cache
A=("$PAK" list plain.pak); B=(cat plain.pak)
compare "plain list" cat
size=$(stat -c %s plain.pak)
rss=$(( $(peak_kib "$PAK" list plain.pak) * 1024 ))
echo "  $(ratio "$size" 1048576) MiB file; peak RSS $(ratio "$rss" "$size")x the file"

# The peer: the cipher and the decoder alone, on the payload in memory.
peer=$(KADRIX_BENCH_PACKAGE=sealed.pak KADRIX_BENCH_KEY=bench "$PEER" --benchmark_repetitions="$RUNS" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | awk -F, '/_median/ {print $3, $4}')
peer_wall=$(ratio "${peer% *}" 1000); peer_cpu=$(ratio "${peer#* }" 1000)
sw=() sc=()
for _ in $(seq "$RUNS"); do
  t=$(times "$PAK" list sealed.pak --password-file key.txt); sw+=("${t% *}"); sc+=("${t#* }")
done
msw=$(printf '%s\n' "${sw[@]}" | median); msc=$(printf '%s\n' "${sc[@]}" | median)
decoded=$(( $(stat -c %s sealed-plain.pak) - 2 ))
rss=$(( $(peak_kib "$PAK" list sealed.pak --password-file key.txt) * 1024 ))
echo "compressed+encrypted list: wall ${msw}s vs cipher+decoder ${peer_wall}s = $(ratio "$msw" "$peer_wall")x; cpu ${msc}s vs ${peer_cpu}s = $(ratio "$msc" "$peer_cpu")x"
echo "  $(ratio "$decoded" 1048576) MiB decoded; peak RSS $(ratio "$rss" "$decoded")x the decoded payload"

# Sealed list: the chunks are opened where they were read.
kw=() sw=() aw=() kc=() sc=() ac=()
for _ in $(seq "$RUNS"); do
  t=$(times "$PAK" list strong-one.pak --password-file key.txt); kw+=("${t% *}"); kc+=("${t#* }")
  t=$(times "$PAK" list strong.pak --password-file key.txt); sw+=("${t% *}"); sc+=("${t#* }")
  t=$(times age -d -i age.key -o /dev/null plain.age); aw+=("${t% *}"); ac+=("${t#* }")
done
med() { printf '%s\n' "$@" | median; }
mkw=$(med "${kw[@]}"); msw=$(med "${sw[@]}"); maw=$(med "${aw[@]}")
mkc=$(med "${kc[@]}"); msc=$(med "${sc[@]}"); mac=$(med "${ac[@]}")
ow=$(echo "$msw - $mkw" | bc -l); oc=$(echo "$msc - $mkc" | bc -l)
echo "sealed list, key derivation (${mkw}s wall, ${mkc}s cpu) subtracted: wall ${ow}s vs age -d ${maw}s =" \
  "$(ratio "$ow" "$maw")x; cpu ${oc}s vs ${mac}s = $(ratio "$oc" "$mac")x"
payload=$(( $(stat -c %s strong.pak) - 2 ))
rss=$(( $(peak_kib "$PAK" list strong.pak --password-file key.txt) * 1024 ))
kdf=$(( $(peak_kib "$PAK" list strong-one.pak --password-file key.txt) * 1024 ))
echo "  $(ratio "$payload" 1048576) MiB payload; peak RSS $(ratio "$rss" "$payload")x the payload," \
  "$(ratio $((rss - kdf)) "$payload")x besides the key derivation's ($(ratio "$kdf" 1048576) MiB)"

BEFORE='rm -f big.pak dd.out'
A=(sh -c "xargs '$PAK' create big.pak < big.list"); B=(dd if=plain-1g.pak of=dd.out bs=1M conv=fsync status=none)
[ -f plain-1g.pak ] || xargs "$PAK" create plain-1g.pak < big.list
compare "plain create of $(ratio "$(stat -c %s plain-1g.pak)" 1048576) MiB" "dd conv=fsync"
rm -f big.pak
rss=$(( $(peak_kib sh -c "xargs '$PAK' create big.pak < big.list") * 1024 ))
cmp -s big.pak plain-1g.pak && same="bytes identical to plain-1g.pak (written when WORK was first set up)" || same="bytes DIFFER from plain-1g.pak"
echo "  peak RSS $(ratio "$rss" 1048576) MiB ($(ratio "$rss" "$(stat -c %s big.pak)")x the package); $same"
rm -f big.pak dd.out
