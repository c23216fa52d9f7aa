#!/usr/bin/env bash
# Converts a folder of a million small files fresh into another folder and
# sets its peak memory and wall time beside `cp -r` of the same folder: the
# two take turns, one run of each after the other, after one warm-up round.
# Builds the release binary and the corpus generator in build-bench/ (as
# bench/run.sh does); the files go into a fresh folder under $TMPDIR (about
# 8 GB while it runs: the input and one output; on tmpfs, TMPDIR=/dev/shm,
# which also removes an output in seconds where a disk may take many
# minutes), removed at the end.
#
# Environment:
#   KORVANE_MILLION_FILES   how many files (default 1000000)
#   KORVANE_MILLION_RUNS    timed rounds (default 3)
#   KORVANE_MILLION_BEFORE  another build of korvane (an older commit's) to
#                           take its turns too, for a before-and-after
#   TMPDIR                  where the folders go
set -euo pipefail
cd "$(dirname "$0")/.."

files=${KORVANE_MILLION_FILES:-1000000}
runs=${KORVANE_MILLION_RUNS:-3}
before=${KORVANE_MILLION_BEFORE:-}
seed=4721

if [ ! -x /usr/bin/time ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq time
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j2 --target korvane korvane_corpus >/dev/null
korvane=$PWD/build-bench/korvane
corpus=$PWD/build-bench/bench/korvane_corpus

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-million.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
"$corpus" small "$work/in" "$files" "$seed"
df -h "$work" | tail -1

# Each command: a label and what it runs, its output folder made new
# (untimed) before each run.
labels=(korvane "cp -r")
commands=("'$korvane' '$work/in|$work/out|4721'" "cp -r '$work/in' '$work/out'")
if [ -n "$before" ]; then
  labels+=("korvane before")
  commands+=("'$before' '$work/in|$work/out|4721'")
fi

# One run of command `i`, round `round`: wall time (seconds) and peak
# resident memory (KiB) from /usr/bin/time -v, appended to $work/i.runs.
run() {
  local i=$1
  rm -rf "$work/out"
  # cp -r makes its own folder; korvane converts into one that exists.
  [ "${labels[i]}" = "cp -r" ] || mkdir "$work/out"
  sync
  eval "/usr/bin/time -v -o '$work/time' ${commands[i]}" >/dev/null
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + p[k]; t = s }
              /Maximum resident set size/ { m = $2 }
              END { print t, m }' "$work/time" >>"$work/$i.runs"
}

for ((round = 0; round <= runs; round++)); do
  for ((turn = 0; turn < ${#commands[@]}; turn++)); do
    i=$(((turn + round) % ${#commands[@]}))
    run "$i"
    # The warm-up round fills the page cache; its numbers go.
    [ "$round" -gt 0 ] || rm -f "$work/$i.runs"
  done
done

# The last output is korvane's or the copy's: check korvane's once.
rm -rf "$work/out" && mkdir "$work/out"
"$korvane" "$work/in|$work/out|4721" >/dev/null
rm -rf "$work/in"
mkdir "$work/expected"
"$corpus" small "$work/expected" "$files" "$seed" converted
diff -rq "$work/expected" "$work/out" >/dev/null && verified=yes || verified=NO

echo "$files files, rounds in turns: $runs (median; fastest ... slowest); converted bytes as expected: $verified"
echo
echo "| command | wall time | peak memory |"
echo "|---|---|---|"
for ((i = 0; i < ${#commands[@]}; i++)); do
  sort -g "$work/$i.runs" | awk -v label="${labels[i]}" '{ t[NR] = $1; m[NR] = $2 }
    END { k = int((NR + 1) / 2); peak = 0; for (j = 1; j <= NR; j++) if (m[j] > peak) peak = m[j]
          printf "| %s | %.1f s (%.1f ... %.1f s) | %.1f MiB |\n", label, t[k], t[1], t[NR], peak / 1024 }'
done
