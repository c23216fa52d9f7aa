#!/usr/bin/env bash
# Benchmarks the Windows build under wine beside the Linux build, on the same
# files in the same run: 2,000 files of the fleet (bench/run.sh), converted
# into a new folder and in place, by korvane.com (the console companion,
# which ends with the run) under wine64 and by the Linux program. Prints a
# Markdown table; bench/run.sh appends it to its own.
#
#   bench/windows.sh [FLEET_DIR EXPECTED_DIR]
#
# Without the folders it generates them (bench/corpus.cpp, seed 4721). Runs
# as bench/run.sh does: one warm-up round, then medians of
# KORVANE_BENCH_RUNS (default 10) rounds in which the two take turns. Every
# run of either ends with its outputs on disk. Exits 0 with one line saying
# why when wine64 or the cross compiler is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${KORVANE_BENCH_RUNS:-10}
files=2000
if [ ! -x /usr/lib/wine/wine64 ] || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "Windows under wine: not measured here (needs wine64 and mingw-w64: bash scripts/windows-deps.sh --test)"
  exit 0
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target korvane korvane_corpus >/dev/null
cmake --preset windows-x86_64 >/dev/null
cmake --build --preset windows-x86_64 -j"$(nproc)" --target korvane_console >/dev/null
korvane=$PWD/build-bench/korvane
companion=$PWD/build-windows-x86_64/korvane.com

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench-windows.XXXXXX")
WINEPREFIX=$work/prefix
export WINEPREFIX WINEDEBUG=-all
source tests/windows/wine-services.sh
trap 'stop_wine_services; rm -rf "$work"' EXIT
mkdir -p "$work"/{all,fleet,expected}
if [ $# -ge 2 ]; then
  fleet=$1 expected=$2
else
  build-bench/bench/korvane_corpus fleet "$work/all" "$files" 4721
  build-bench/bench/korvane_corpus fleet "$work/expected" "$files" 4721 converted
  fleet=$work/all expected=$work/expected
fi
# The first files of the fleet, by name (awk reads the whole listing: head
# would end ls with SIGPIPE, a failure under pipefail).
ls "$fleet" | awk -v files="$files" 'NR <= files' | while read -r name; do cp "$fleet/$name" "$work/fleet/"; done
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
keep_wine_services "$work/wine-services.log"

source bench/measure.sh
wine=/usr/lib/wine/wine64
windowsPath() { printf 'Z:%s' "${1//\//\\}"; }
fresh="rm -rf '$work/out' && mkdir '$work/out' && sync"
copy="rm -rf '$work/inplace' && cp -r '$work/fleet' '$work/inplace' && sync"
measure windows "$runs" \
  "$fresh" "timeout 600 $wine '$companion' '$(windowsPath "$work/fleet")|$(windowsPath "$work/out")|4721'" \
  "$fresh" "'$korvane' '$work/fleet|$work/out|4721'" \
  "$copy" "timeout 600 $wine '$companion' '$(windowsPath "$work/inplace")|$(windowsPath "$work/inplace")|4721'" \
  "$copy" "'$korvane' '$work/inplace|$work/inplace|4721'"

# The bytes: the Windows build's outputs, fresh and in place.
eval "$fresh"
"$wine" "$companion" "$(windowsPath "$work/fleet")|$(windowsPath "$work/out")|4721"
eval "$copy"
"$wine" "$companion" "$(windowsPath "$work/inplace")|$(windowsPath "$work/inplace")|4721"
for dir in out inplace; do
  for name in $(ls "$work/$dir"); do
    cmp -s "$expected/$name" "$work/$dir/$name" || { echo "bench/windows.sh: WRONG OUTPUT $dir/$name" >&2; exit 1; }
  done
  [ "$(ls "$work/$dir" | wc -l)" -eq "$files" ] || { echo "bench/windows.sh: $dir holds other than $files files" >&2; exit 1; }
done
echo "checked: the Windows build's outputs, fresh and in place"

awk -v files="$files" -v runs="$runs" \
  -v freshW="$(median windows 1)" -v freshL="$(median windows 2)" \
  -v placeW="$(median windows 3)" -v placeL="$(median windows 4)" '
function row(name, w, l) {
  printf "| %s | %.3f s | %.3f s | %.1f x | <= 3.0 x: %s | %.0f us/file |\n", name, w, l, w / l, w / l <= 3.0 ? "met" : "NOT met", w / files * 1e6
}
BEGIN {
  printf "| Windows build under wine64 | korvane.com | Linux build | ratio | target | per file |\n"
  printf "|---|---|---|---|---|---|\n"
  row("fresh folder, " files " files", freshW, freshL)
  row("in place, " files " files", placeW, placeL)
  printf "\nmedians of %d runs after one warm-up run; the wine times include starting wine64 (its services run throughout)\n", runs
}'
