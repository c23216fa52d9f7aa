#!/usr/bin/env bash
# Benchmarks the Windows build under wine against a naive rewriter under the
# same wine (bench/NaiveRewriter.cpp: for each file, read it, write NAME.new,
# flush it, one MoveFileExA with REPLACE_EXISTING and WRITE_THROUGH), on the
# first files of the fleet (bench/run.sh), 500, 2,000 and 6,000 of them,
# into a new folder and in place. korvane.com is the console companion,
# which ends with the run. Prints a Markdown table; bench/run.sh appends it
# to its own.
#
#   bench/windows.sh [FLEET_DIR EXPECTED_DIR]
#
# Without the folders it generates them (bench/corpus.cpp, seed 4721). Runs
# as bench/run.sh does: one warm-up round, then medians of
# KORVANE_BENCH_RUNS (default 5) rounds in which the two take turns.
# KORVANE_BENCH_WINDOWS_SIZES (default "500 2000 6000") sets the numbers of
# files. Every run of either ends with its outputs on disk. Exits 0 with one
# line saying why when wine64 or the cross compiler is missing.
# KORVANE_BENCH_BASELINE names another build's korvane.com (an earlier
# commit's, say) that takes its turns in place beside the two, for an A/B;
# its median is a column of its own.
# KORVANE_BENCH_WINDOWS_ARCH=i686 measures the 32-bit build under wine32
# instead, through qemu-i386 of qemu-user 10 (scripts/qemu-user.sh) where
# the kernel runs no 32-bit code.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${KORVANE_BENCH_RUNS:-5}
sizes=${KORVANE_BENCH_WINDOWS_SIZES:-500 2000 6000}
largest=$(tr ' ' '\n' <<<"$sizes" | sort -n | tail -n 1)
if [ ! -x /usr/lib/wine/wine64 ] || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "Windows under wine: not measured here (needs wine64 and mingw-w64: bash scripts/windows-deps.sh --test)"
  exit 0
fi
arch=${KORVANE_BENCH_WINDOWS_ARCH:-x86_64}
cmake --preset "windows-$arch" >/dev/null
cmake --build --preset "windows-$arch" -j2 --target korvane_console NaiveRewriter >/dev/null
companion=$PWD/build-windows-$arch/korvane.com
rewriter=$PWD/build-windows-$arch/NaiveRewriter.exe
source tests/windows/wine-services.sh
wine=/usr/lib/wine/wine64
if [ "$arch" = i686 ]; then
  wine=/usr/lib/wine/wine
  if ! wine32_native; then
    wine="$(bash scripts/qemu-user.sh) /usr/lib/wine/wine"
    export WINELOADERNOEXEC=1
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench-windows.XXXXXX")
WINEPREFIX=$work/prefix
export WINEPREFIX WINEDEBUG=-all
trap 'stop_wine_services; rm -rf "$work"' EXIT
if [ $# -ge 2 ]; then
  fleet=$1 expected=$2
else
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench -j2 --target korvane_corpus >/dev/null
  mkdir -p "$work"/{all,expected}
  build-bench/bench/korvane_corpus fleet "$work/all" "$largest" 4721
  build-bench/bench/korvane_corpus fleet "$work/expected" "$largest" 4721 converted
  fleet=$work/all expected=$work/expected
fi
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
keep_wine_services "$work/wine-services.log"
[ "$arch" = x86_64 ] || wine32_prefix_ready

source bench/measure.sh
windowsPath() { printf 'Z:%s' "${1//\//\\}"; }
# The names of the fleet, in order (awk reads the whole listing: head would
# end ls with SIGPIPE, a failure under pipefail).
ls "$fleet" >"$work/names"

rows=()
for files in $sizes; do
  set="$work/fleet-$files"
  mkdir -p "$set"
  awk -v files="$files" 'NR <= files' "$work/names" | while read -r name; do cp "$fleet/$name" "$set/"; done
  [ "$(ls "$set" | wc -l)" -eq "$files" ] || { echo "bench/windows.sh: the fleet holds fewer than $files files" >&2; exit 1; }
  fresh="rm -rf '$work/out' && mkdir '$work/out' && sync"
  copy="rm -rf '$work/inplace' && cp -r '$set' '$work/inplace' && sync"
  in=$(windowsPath "$set") out=$(windowsPath "$work/out") place=$(windowsPath "$work/inplace")
  baseline=()
  [ -z "${KORVANE_BENCH_BASELINE:-}" ] || baseline=("$copy" "timeout 900 $wine '$KORVANE_BENCH_BASELINE' '$place|$place|4721'")
  measure "windows-$files" "$runs" \
    "$fresh" "timeout 900 $wine '$companion' '$in|$out|4721'" \
    "$fresh" "timeout 900 $wine '$rewriter' '$in' '$out'" \
    "$copy" "timeout 900 $wine '$companion' '$place|$place|4721'" \
    "$copy" "timeout 900 $wine '$rewriter' '$place' '$place'" \
    "${baseline[@]}"

  # The bytes: korvane.com's outputs, fresh and in place, and nothing else.
  eval "$fresh"
  $wine "$companion" "$in|$out|4721"
  eval "$copy"
  $wine "$companion" "$place|$place|4721"
  for dir in out inplace; do
    for name in $(ls -A "$work/$dir"); do
      cmp -s "$expected/$name" "$work/$dir/$name" || { echo "bench/windows.sh: WRONG OUTPUT $dir/$name" >&2; exit 1; }
    done
    [ "$(ls -A "$work/$dir" | wc -l)" -eq "$files" ] || { echo "bench/windows.sh: $dir holds other than $files files" >&2; exit 1; }
  done
  rows+=("$files $(median "windows-$files" 1) $(median "windows-$files" 2) $(median "windows-$files" 3) $(median "windows-$files" 4) $(median "windows-$files" 5)")
  rm -rf "$set"
done
echo "checked: korvane.com's outputs, fresh and in place, at every size"

printf '%s\n' "${rows[@]}" | awk -v runs="$runs" -v under="${wine##*/} ($arch)" '
function row(name, files, k, n, target) {
  printf "| %s, %d files | %.3f s | %.3f s | %.2f x | <= %.1f x: %s | %.0f us | %.0f us |\n", name, files, k, n, k / n,
    target, k / n <= target ? "met" : "NOT met", k / files * 1e6, n / files * 1e6
}
{ files[NR] = $1; freshK[NR] = $2; freshN[NR] = $3; placeK[NR] = $4; placeN[NR] = $5; placeB[NR] = $6 }
END {
  printf "| under %s | korvane.com | naive rewriter | ratio | target | korvane per file | rewriter per file |\n", under
  printf "|---|---|---|---|---|---|---|\n"
  for (i = 1; i <= NR; i++) row("new folder", files[i], freshK[i], freshN[i], 1.0)
  for (i = 1; i <= NR; i++) row("in place", files[i], placeK[i], placeN[i], 0.75)
  if (NR > 1) {
    # How the cost per file grows from the fewest files to the most.
    growK = (placeK[NR] / files[NR]) / (placeK[1] / files[1])
    growN = (placeN[NR] / files[NR]) / (placeN[1] / files[1])
    printf "\nin place, time per file at %d files against %d: korvane.com %.2f x, the rewriter %.2f x (no faster: %s)\n",
      files[NR], files[1], growK, growN, growK <= growN * 1.05 ? "met" : "NOT met"
  }
  for (i = 1; i <= NR; i++) {
    if (placeB[i] != "") {
      printf "\nin place, %d files: the baseline %.3f s, this build %.3f s (%.2f x the baseline)\n", files[i], placeB[i],
        placeK[i], placeK[i] / placeB[i]
    }
  }
  printf "\nmedians of %d runs after one warm-up run, taking turns, each round starting one further on; the times include starting wine (its services run throughout)\n", runs
}'
