#!/usr/bin/env bash
# Benchmarks korvane beside the floor of its work, a plain user-space copy of
# the same data, measured in the same run: builds the release binary in
# build-bench/, generates the corpora into a temporary directory, times every
# measurement (one warm-up round, so the page cache is warm, then medians of
# rounds in which the commands take turns), checks the converted bytes, and
# prints one Markdown table.
#
# Environment:
#   KORVANE_BENCH_RUNS          timed runs per measurement (default 10)
#   KORVANE_BENCH_INPLACE_RUNS  timed runs of the in-place conversion and of
#                               `sed -i` over the same files (default 3: each
#                               run replaces 20,000 files)
#   KORVANE_BENCH_HUGE_RUNS     timed runs per measurement of the 3 GB files,
#                               in which the 240 MB file of the same version
#                               takes its turns too (default 10)
#   TMPDIR                      where the corpora go (about 17 GB while it runs)
#
# It also builds the program for 32-bit x86 (build-bench-32, as
# scripts/test-32bit.sh does) and converts the 3 GB version "1.0" file with it
# under qemu-i386, measures the Windows build under wine beside the Linux
# build (bench/windows.sh), and draws bench/scaling.png with gnuplot: time and
# peak memory against the file's size.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${KORVANE_BENCH_RUNS:-10}
inplaceRuns=${KORVANE_BENCH_INPLACE_RUNS:-3}
hugeRuns=${KORVANE_BENCH_HUGE_RUNS:-10}
seed=4721
fleetFiles=20000

# --- tools ------------------------------------------------------------------
bash scripts/deps.sh
missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
command -v qemu-i386 >/dev/null || missing+=(qemu-user)
[ -f /usr/lib32/libstdc++.so.6 ] && [ -f /usr/include/x86_64-linux-gnu/gnu/stubs-32.h ] || missing+=(g++-multilib)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# --- build ------------------------------------------------------------------
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target korvane korvane_corpus >/dev/null
cmake -S . -B build-bench-32 -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake >/dev/null
cmake --build build-bench-32 -j"$(nproc)" --target korvane >/dev/null
korvane=$PWD/build-bench/korvane
korvane32=$PWD/build-bench-32/korvane
corpus=$PWD/build-bench/bench/korvane_corpus

# --- corpora ----------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
case "$work" in *[[:space:]\'\"\|]*)
  echo "bench: the temporary directory $work holds characters the commands cannot quote" >&2
  exit 1 ;;
esac
freeKiB=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$freeKiB" -lt $((18 * 1024 * 1024)) ]; then
  echo "bench: $work has less than 18 GiB free" >&2
  exit 1
fi

echo "generating corpora in $work"
mkdir -p "$work"/{fleet,fleet-expected,out,aside,big11,big10,big11-24,huge11,huge10}
"$corpus" fleet "$work/fleet" "$fleetFiles" "$seed"
"$corpus" fleet "$work/fleet-expected" "$fleetFiles" "$seed" converted
"$corpus" big "$work/big11/B0240.pid" 240 "$seed" 1.1
"$corpus" big "$work/big10/B0240.pid" 240 "$seed" 1.0
"$corpus" big "$work/big11-24/B0024.pid" 24 "$seed" 1.1
"$corpus" big "$work/huge11/B3000.pid" 3000 "$seed" 1.1
"$corpus" big "$work/huge10/B3000.pid" 3000 "$seed" 1.0

# --- measuring --------------------------------------------------------------
source bench/measure.sh

# peak FILE: the maximum resident set size, in KiB, that /usr/bin/time -v wrote.
peak() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# once NAME COMMAND...: runs the converter once more under /usr/bin/time -v,
# for its peak memory, leaving its output for checking.
once() {
  local name=$1
  shift
  /usr/bin/time -v -o "$work/$name.time" "$@"
}

fail=0
verify() {
  if "$@" >/dev/null 2>&1; then
    echo "checked: $*" | sed "s|$work/||g"
  else
    echo "WRONG OUTPUT: $*" | sed "s|$work/||g" >&2
    fail=1
  fi
}

cleanOut="rm -rf '$work/out' && mkdir '$work/out' && sync"
loadBefore=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load before: $loadBefore"

# The fleet's runs each write into a new directory, and the outputs of the
# runs before are set aside until the bench ends, not deleted before
# the next run: on ext4 without a journal a new inode is not taken from those
# deleted in the last minute while others are free, and the allocator looks
# at each of them on its way, which a run into a new directory on a file
# system that has not just lost 20,000 files does not meet (it cost
# korvane's threads a tenth of their time, `cp` half as much). Runs right
# after deleting the last output are measured as well, as fleet-deleted.
aside=0
setAside() {
  if [ -e "$work/out" ]; then
    aside=$((aside + 1))
    mv "$work/out" "$work/aside/$aside"
  fi
  sync
}
measure fleet "$runs" \
  "setAside && mkdir '$work/out' && sync" "'$korvane' '$work/fleet|$work/out|4721'" \
  "setAside" "cp -r '$work/fleet' '$work/out'" \
  "setAside" "cp -r '$work/fleet' '$work/out' && sync -f '$work/out'"
measure fleet-deleted "$runs" \
  "$cleanOut" "'$korvane' '$work/fleet|$work/out|4721'" \
  "rm -rf '$work/out' && sync" "cp -r '$work/fleet' '$work/out' && sync -f '$work/out'"
eval "$cleanOut"
once fleet "$korvane" "$work/fleet|$work/out|4721"
verify diff -r "$work/fleet-expected" "$work/out"

# big NAME RUNS FORM DIR...: the one file in each DIR converted, beside `dd`
# with and without a sync, all in the same turns (so that files of different
# sizes are timed on the same machine, and their time per MB compares), and
# its bytes checked: against the file itself for version "1.1" (FORM empty:
# the generator wrote its checksum), or against the generator's FORM. The
# commands of the i-th DIR are rows 3i+1 to 3i+3 of NAME.csv; its converter's
# peak memory is NAME.i.time.
big() {
  local name=$1 count=$2 form=$3
  shift 3
  local dir file commands=()
  for dir in "$@"; do
    file=$(basename "$dir"/*.pid)
    commands+=("$cleanOut" "'$korvane' '$dir|$work/out|4721'"
      "$cleanOut" "dd if='$dir/$file' of='$work/out/$file' bs=4M status=none"
      "$cleanOut" "dd if='$dir/$file' of='$work/out/$file' bs=4M conv=fsync status=none")
  done
  measure "$name" "$count" "${commands[@]}"
  local i=0
  for dir in "$@"; do
    file=$(basename "$dir"/*.pid)
    eval "$cleanOut"
    once "$name.$i" "$korvane" "$dir|$work/out|4721"
    if [ -z "$form" ]; then
      verify cmp "$dir/$file" "$work/out/$file"
    else
      local megabytes=${file#B}
      megabytes=$((10#${megabytes%.pid}))
      verify sh -c "KORVANE_KEY='${file%.pid}' '$corpus' big - $megabytes $seed $form | cmp - '$work/out/$file'"
    fi
    i=$((i + 1))
  done
}

big big11-24 "$runs" "" "$work/big11-24"
big big11 "$hugeRuns" "" "$work/big11" "$work/huge11"
big big10 "$hugeRuns" 1.0-converted "$work/big10" "$work/huge10"

# The 32-bit build, under qemu-i386, on the 3 GB version "1.0" file: its
# time is the emulator's; its bytes must be the 64-bit build's, and its peak
# memory, the emulator's included, is measured.
eval "$cleanOut"
/usr/bin/time -v -o "$work/huge10-32.time" qemu-i386 "$korvane32" "$work/huge10|$work/out|4721"
huge10x32=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/huge10-32.time")
verify sh -c "KORVANE_KEY=B3000 '$corpus' big - 3000 $seed 1.0-converted | cmp - '$work/out/B3000.pid'"
eval "$cleanOut"
# The emulator's own memory, with the 32-bit program doing next to nothing.
/usr/bin/time -v -o "$work/idle-32.time" qemu-i386 "$korvane32" --version >/dev/null

# The peak memory of the in-place run is taken during the timed runs (the last
# one's stays): /usr/bin/time adds a millisecond to runs of over a minute.
# `sed -i` rewrites each file through a temporary file and a rename as well,
# but syncs nothing. `cp -r` of the fleet takes its turns here too, as the
# in-place run's other anchor.
freshCopy="rm -rf '$work/inplace' && cp -r '$work/fleet' '$work/inplace' && sync"
measure inplace "$inplaceRuns" \
  "$freshCopy" "/usr/bin/time -v -o '$work/inplace.time' '$korvane' '$work/inplace|$work/inplace|4721'" \
  "$freshCopy" "find '$work/inplace' -name '*.pid' -exec sed -i 's/^x/x/' {} +" \
  "rm -rf '$work/out' && sync" "cp -r '$work/fleet' '$work/out'"
eval "$freshCopy"
"$korvane" "$work/inplace|$work/inplace|4721"
verify diff -r "$work/fleet-expected" "$work/inplace"
loadAfter=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load after: $loadAfter"
# Deleted only now, so that no measurement runs right after it.
rm -rf "$work/aside"

# --- the table --------------------------------------------------------------
sizeOf() { stat -c %s "$1"; }
awk -v files="$fleetFiles" \
  -v s240="$(sizeOf "$work/big11/B0240.pid")" -v s24="$(sizeOf "$work/big11-24/B0024.pid")" \
  -v s10="$(sizeOf "$work/big10/B0240.pid")" -v h11="$(sizeOf "$work/huge11/B3000.pid")" -v h10="$(sizeOf "$work/huge10/B3000.pid")" \
  -v fleetK="$(median fleet 1)" -v fleetA="$(median fleet 2)" -v fleetD="$(median fleet 3)" -v fleetM="$(peak "$work/fleet.time")" \
  -v deletedK="$(median fleet-deleted 1)" -v deletedD="$(median fleet-deleted 2)" \
  -v inplaceK="$(median inplace 1)" -v inplaceS="$(median inplace 2)" -v inplaceA="$(median inplace 3)" -v inplaceM="$(peak "$work/inplace.time")" \
  -v b11K="$(median big11 1)" -v b11A="$(median big11 2)" -v b11F="$(median big11 3)" -v b11M="$(peak "$work/big11.0.time")" \
  -v b10K="$(median big10 1)" -v b10A="$(median big10 2)" -v b10F="$(median big10 3)" -v b10M="$(peak "$work/big10.0.time")" \
  -v s11K="$(median big11-24 1)" -v s11A="$(median big11-24 2)" -v s11F="$(median big11-24 3)" -v s11M="$(peak "$work/big11-24.0.time")" \
  -v h11K="$(median big11 4)" -v h11A="$(median big11 5)" -v h11F="$(median big11 6)" -v h11M="$(peak "$work/big11.1.time")" \
  -v h10K="$(median big10 4)" -v h10A="$(median big10 5)" -v h10F="$(median big10 6)" -v h10M="$(peak "$work/big10.1.time")" \
  -v x32K="$huge10x32" -v x32M="$(peak "$work/huge10-32.time")" -v x32I="$(peak "$work/idle-32.time")" \
  -v runs="$runs" -v inplaceRuns="$inplaceRuns" -v hugeRuns="$hugeRuns" -v cores="$(nproc)" \
  -v loadBefore="$loadBefore" -v loadAfter="$loadAfter" -v points="$work/points.dat" '
function verdict(value, limit) { return value <= limit ? "met" : "NOT met" }
function row(name, k, a, anchor, limitRatio, m, memLimit, unit,    ratio, anchorTime, goal, memGoal) {
  ratio = a > 0 ? sprintf("%.2f x", k / a) : "-"
  anchorTime = a > 0 ? sprintf("%.3f s", a) : "-"
  goal = limitRatio > 0 ? sprintf("<= %.2f x: %s", limitRatio, verdict(k / a, limitRatio)) : "-"
  memGoal = memLimit > 0 ? sprintf("<= %.0f MiB: %s", memLimit, verdict(m / 1024, memLimit)) : "-"
  printf "| %s | %.3f s | %s | %s | %s | %s | %.1f MiB | %s | %s |\n", name, k, anchorTime, anchor, ratio, goal, m / 1024, memGoal, unit
}
function mb(size) { return sprintf("%.0f MB", size / 1e6) }
function perMB(k, size) { return sprintf("%.2f ms/MB", k / (size / 1e6) * 1e3) }
BEGIN {
  printf "| measurement | korvane | anchor | anchor command | ratio | target | peak RSS | memory target | per unit |\n"
  printf "|---|---|---|---|---|---|---|---|---|\n"
  # Every korvane run ends with its outputs on disk; of the anchors, only
  # `dd conv=fsync` and `cp -r` followed by `sync -f` sync.
  row("fleet, " files " files, durable", fleetK, fleetD, "`cp -r` + `sync -f`", 0.9, fleetM, 31, sprintf("%.1f us/file", fleetK / files * 1e6))
  row("fleet, " files " files, durable", fleetK, fleetA, "`cp -r`", 0, fleetM, 0, "-")
  row("fleet, " files " files, durable, right after deleting the last output", deletedK, deletedD, "`cp -r` + `sync -f`", 0, fleetM, 0, sprintf("%.1f us/file", deletedK / files * 1e6))
  row("in-place, " files " files", inplaceK, inplaceS, "`sed -i`", 0.6, inplaceM, 0, sprintf("%.1f us/file", inplaceK / files * 1e6))
  row("in-place, " files " files", inplaceK, inplaceA, "`cp -r`", 3.0, inplaceM, 0, "-")
  row("big-1.1, " mb(s240), b11K, b11F, "`dd bs=4M conv=fsync`", 1.2, b11M, 16, perMB(b11K, s240))
  row("big-1.1, " mb(s240), b11K, b11A, "`dd bs=4M`", 0, b11M, 0, "-")
  row("big-1.0, " mb(s10), b10K, b10F, "`dd bs=4M conv=fsync`", 1.35, b10M, 16, perMB(b10K, s10))
  row("big-1.0, " mb(s10), b10K, b10A, "`dd bs=4M`", 0, b10M, 0, "-")
  row("big-1.1, " mb(h11), h11K, h11F, "`dd bs=4M conv=fsync`", 0, h11M, 16, perMB(h11K, h11))
  row("big-1.0, " mb(h10), h10K, h10F, "`dd bs=4M conv=fsync`", 0, h10M, 16, perMB(h10K, h10))
  # Under the emulator the peak holds the memory of the emulator too; the
  # target is for what the conversion adds to it.
  printf "| big-1.0, %s, 32-bit, qemu-i386 | %.3f s | - | - | - | - | %.1f MiB | <= 16 MiB above the emulator'"'"'s own %.1f MiB: %s | %s |\n", mb(h10), x32K, x32M / 1024, x32I / 1024, verdict((x32M - x32I) / 1024, 16), perMB(x32K, h10)
  row("big-1.1, " mb(s24), s11K, s11F, "`dd bs=4M conv=fsync`", 0, s11M, 0, perMB(s11K, s24))
  scale11 = (h11K / h11) / (b11K / s240)
  scale10 = (h10K / h10) / (b10K / s10)
  printf "\ntime per MB at %s against %s: version 1.1 %.2f x, version 1.0 %.2f x (target <= 1.0 x: %s, %s)\n", mb(h11), mb(s240), scale11, scale10, verdict(scale11, 1.0), verdict(scale10, 1.0)
  printf "medians of %d runs (in-place: %d; 240 MB and 3 GB, in the same turns: %d) after one warm-up run; %d cores; load average before %s, after %s\n", runs, inplaceRuns, hugeRuns, cores, loadBefore, loadAfter
  # The points of the picture: size in MB, korvane, dd conv=fsync, peak MiB.
  printf "%f %f %f %f\n", s24 / 1e6, s11K, s11F, s11M / 1024 > points
  printf "%f %f %f %f\n", s240 / 1e6, b11K, b11F, b11M / 1024 > points
  printf "%f %f %f %f\n", h11 / 1e6, h11K, h11F, h11M / 1024 > points
}' | tee "$work/table.md"

# --- Windows under wine ----------------------------------------------------
# The Windows build against a naive rewriter under the same wine, fresh and
# in place, on the first files of the same fleet (bench/windows.sh).
echo
bash bench/windows.sh "$work/fleet" "$work/fleet-expected" | tee -a "$work/table.md"

# --- the picture ------------------------------------------------------------
gnuplot <<GNUPLOT
set terminal pngcairo size 900,420 font "sans,10"
set output "bench/scaling.png"
set multiplot layout 1,2 title "korvane, version 1.1 files, against their size (medians of bench/run.sh)"
set logscale xy
set xlabel "file size (MB)"
set grid
set key top left
set ylabel "time (s)"
plot "$work/points.dat" using 1:2 with linespoints title "korvane", \\
     "$work/points.dat" using 1:3 with linespoints title "dd bs=4M conv=fsync"
unset logscale y
set yrange [0:20]
set ylabel "peak resident memory (MiB)"
plot "$work/points.dat" using 1:4 with linespoints title "korvane", 16 with lines dashtype 2 title "target"
unset multiplot
GNUPLOT
echo "drew bench/scaling.png"

if [ "$fail" -ne 0 ]; then
  echo "bench: some converted output was wrong" >&2
  exit 1
fi
