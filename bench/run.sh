#!/usr/bin/env bash
# Benchmarks korvane beside the floor of its work, a plain user-space copy of
# the same data, measured in the same run: builds the release binary in
# build-bench/, generates the corpora into a temporary directory, times every
# measurement with hyperfine (one warm-up run, so the page cache is warm, then
# medians), checks the converted bytes, and prints one Markdown table.
#
# Environment:
#   KORVANE_BENCH_RUNS          timed runs per measurement (default 10)
#   KORVANE_BENCH_INPLACE_RUNS  timed runs of the in-place conversion and of
#                               `sed -i` over the same files (default 3: each
#                               run replaces 20,000 files)
#   TMPDIR                      where the corpora go (about 1.5 GB while it runs)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${KORVANE_BENCH_RUNS:-10}
inplaceRuns=${KORVANE_BENCH_INPLACE_RUNS:-3}
seed=4721
fleetFiles=20000

# --- tools ------------------------------------------------------------------
bash scripts/deps.sh
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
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
korvane=$PWD/build-bench/korvane
corpus=$PWD/build-bench/bench/korvane_corpus

# --- corpora ----------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
case "$work" in *[[:space:]\'\"\|]*)
  echo "bench: the temporary directory $work holds characters the commands cannot quote" >&2
  exit 1 ;;
esac
freeKiB=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$freeKiB" -lt $((2 * 1024 * 1024)) ]; then
  echo "bench: $work has less than 2 GiB free" >&2
  exit 1
fi

echo "generating corpora in $work"
mkdir -p "$work"/{fleet,fleet-expected,out,big11,big10,big11-24}
"$corpus" fleet "$work/fleet" "$fleetFiles" "$seed"
"$corpus" fleet "$work/fleet-expected" "$fleetFiles" "$seed" converted
"$corpus" big "$work/big11/B0240.pid" 240 "$seed" 1.1
"$corpus" big "$work/big10/B0240.pid" 240 "$seed" 1.0
"$corpus" big "$work/big11-24/B0024.pid" 24 "$seed" 1.1

# --- measuring --------------------------------------------------------------
# measure NAME RUNS (PREPARE COMMAND)...: hyperfine's summary into NAME.csv.
measure() {
  local name=$1 count=$2
  shift 2
  local arguments=()
  while [ $# -gt 0 ]; do
    arguments+=(--prepare "$1" "$2")
    shift 2
  done
  echo "== $name"
  hyperfine --style basic --warmup 1 --runs "$count" --export-csv "$work/$name.csv" "${arguments[@]}"
}

# median NAME ROW: the median in seconds of the ROW-th command of NAME.csv.
median() {
  awk -F, -v row="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "median") column = i }
                       NR == row + 1 { print $column }' "$work/$1.csv"
}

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

measure fleet "$runs" \
  "$cleanOut" "'$korvane' '$work/fleet|$work/out|4721'" \
  "rm -rf '$work/out' && sync" "cp -r '$work/fleet' '$work/out'"
eval "$cleanOut"
once fleet "$korvane" "$work/fleet|$work/out|4721"
verify diff -r "$work/fleet-expected" "$work/out"

for size in 240 24; do
  name=big11-$size
  dir=$work/big11
  [ "$size" = 24 ] && dir=$work/big11-24
  file=$(basename "$dir"/*.pid)
  measure "$name" "$runs" \
    "$cleanOut" "'$korvane' '$dir|$work/out|4721'" \
    "$cleanOut" "dd if='$dir/$file' of='$work/out/$file' bs=4M status=none" \
    "$cleanOut" "dd if='$dir/$file' of='$work/out/$file' bs=4M conv=fsync status=none"
  eval "$cleanOut"
  once "$name" "$korvane" "$dir|$work/out|4721"
  # The generator wrote the file with the checksum it computed on its own,
  # so converting it must give the very same bytes.
  verify cmp "$dir/$file" "$work/out/$file"
done

measure big10 "$runs" \
  "$cleanOut" "'$korvane' '$work/big10|$work/out|4721'" \
  "$cleanOut" "dd if='$work/big10/B0240.pid' of='$work/out/B0240.pid' bs=4M status=none" \
  "$cleanOut" "dd if='$work/big10/B0240.pid' of='$work/out/B0240.pid' bs=4M conv=fsync status=none"
eval "$cleanOut"
once big10 "$korvane" "$work/big10|$work/out|4721"
mkdir -p "$work/big10-expected"
"$corpus" big "$work/big10-expected/B0240.pid" 240 "$seed" 1.0-converted
verify cmp "$work/big10-expected/B0240.pid" "$work/out/B0240.pid"
rm -rf "$work/big10-expected"

# The peak memory of the in-place run is taken during the timed runs (the last
# one's stays): /usr/bin/time adds a millisecond to runs of over a minute.
# `sed -i` rewrites each file through a temporary file and a rename as well,
# but syncs nothing.
freshCopy="rm -rf '$work/inplace' && cp -r '$work/fleet' '$work/inplace' && sync"
measure inplace "$inplaceRuns" \
  "$freshCopy" "/usr/bin/time -v -o '$work/inplace.time' '$korvane' '$work/inplace|$work/inplace|4721'" \
  "$freshCopy" "find '$work/inplace' -name '*.pid' -exec sed -i 's/^x/x/' {} +"
eval "$freshCopy"
"$korvane" "$work/inplace|$work/inplace|4721"
verify diff -r "$work/fleet-expected" "$work/inplace"
loadAfter=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load after: $loadAfter"

# --- the table --------------------------------------------------------------
size240=$(stat -c %s "$work/big11/B0240.pid")
size24=$(stat -c %s "$work/big11-24/B0024.pid")
awk -v files="$fleetFiles" -v mib=1048576 -v s240="$size240" -v s24="$size24" \
  -v fleetK="$(median fleet 1)" -v fleetA="$(median fleet 2)" -v fleetM="$(peak "$work/fleet.time")" \
  -v inplaceK="$(median inplace 1)" -v inplaceS="$(median inplace 2)" -v inplaceM="$(peak "$work/inplace.time")" \
  -v b11K="$(median big11-240 1)" -v b11A="$(median big11-240 2)" -v b11F="$(median big11-240 3)" -v b11M="$(peak "$work/big11-240.time")" \
  -v b10K="$(median big10 1)" -v b10A="$(median big10 2)" -v b10F="$(median big10 3)" -v b10M="$(peak "$work/big10.time")" \
  -v s11K="$(median big11-24 1)" -v s11A="$(median big11-24 2)" -v s11F="$(median big11-24 3)" -v s11M="$(peak "$work/big11-24.time")" \
  -v runs="$runs" -v inplaceRuns="$inplaceRuns" -v cores="$(nproc)" -v loadBefore="$loadBefore" -v loadAfter="$loadAfter" '
function verdict(value, limit) { return value <= limit ? "met" : "NOT met" }
function row(name, k, a, anchor, limitRatio, m, memLimit, unit,    ratio, anchorTime, goal) {
  ratio = a > 0 ? sprintf("%.2f x", k / a) : "-"
  anchorTime = a > 0 ? sprintf("%.3f s", a) : "-"
  goal = limitRatio > 0 ? sprintf("<= %.1f x: %s", limitRatio, verdict(k / a, limitRatio)) : "-"
  printf "| %s | %.3f s | %s | %s | %s | %s | %.1f MiB | %s | %s |\n", name, k, anchorTime, anchor, ratio, goal, m / 1024, memLimit, unit
}
function memTarget(m, limitMiB) { return sprintf("<= %.0f MiB: %s", limitMiB, verdict(m / 1024, limitMiB)) }
BEGIN {
  printf "| measurement | korvane | anchor | anchor command | ratio | target | peak RSS | memory target | per unit |\n"
  printf "|---|---|---|---|---|---|---|---|---|\n"
  # Every korvane run ends with its outputs on disk; of the anchors, only
  # `dd conv=fsync` syncs.
  row("fleet, " files " files, durable", fleetK, fleetA, "`cp -r`", 1.0, fleetM, "-", sprintf("%.1f us/file", fleetK / files * 1e6))
  row("in-place, " files " files", inplaceK, inplaceS, "`sed -i`", 0.5, inplaceM, "-", sprintf("%.1f us/file", inplaceK / files * 1e6))
  row("in-place, " files " files", inplaceK, fleetA, "`cp -r`", 3.0, inplaceM, "-", "-")
  row(sprintf("big-1.1, %.0f MB", s240 / 1e6), b11K, b11F, "`dd bs=4M conv=fsync`", 1.5, b11M, memTarget(b11M, 277), sprintf("%.2f ms/MB", b11K / (s240 / 1e6) * 1e3))
  row(sprintf("big-1.1, %.0f MB", s240 / 1e6), b11K, b11A, "`dd bs=4M`", 0, b11M, "-", "-")
  row(sprintf("big-1.0, %.0f MB", s240 / 1e6), b10K, b10F, "`dd bs=4M conv=fsync`", 2.0, b10M, memTarget(b10M, 549), sprintf("%.2f ms/MB", b10K / (s240 / 1e6) * 1e3))
  row(sprintf("big-1.0, %.0f MB", s240 / 1e6), b10K, b10A, "`dd bs=4M`", 0, b10M, "-", "-")
  row(sprintf("big-1.1, %.0f MB", s24 / 1e6), s11K, s11F, "`dd bs=4M conv=fsync`", 0, s11M, "-", sprintf("%.2f ms/MB", s11K / (s24 / 1e6) * 1e3))
  scaling = (b11K / s240) / (s11K / s24)
  printf "\nscaling: time per MB at %.0f MB is %.2f x that at %.0f MB (target <= 1.3 x: %s)\n", s240 / 1e6, scaling, s24 / 1e6, verdict(scaling, 1.3)
  printf "medians of %d runs (in-place: %d) after one warm-up run; %d cores; load average before %s, after %s\n", runs, inplaceRuns, cores, loadBefore, loadAfter
}'
if [ "$fail" -ne 0 ]; then
  echo "bench: some converted output was wrong" >&2
  exit 1
fi
