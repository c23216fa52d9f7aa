#!/usr/bin/env bash
# The Windows build against the Linux build, on one generated corpus:
#   DifferentialTest.sh ARCH EXE LINUX_KORVANE [SOURCE_DIR]
# Both convert the same files, each from its own directory with the same
# relative paths: the converted files must be byte-identical and the messages
# the same but for the path separator and the CR LF line end. The corpus is
# bench/corpus.cpp's fleet and one large file (built for this machine), with a
# few files each program must refuse. Exits 77 when wine cannot run ARCH or
# the Linux build is missing.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
linux=$(realpath "$3")
src=${4:-$(cd "$windows_dir/../.." && pwd)}
export LC_ALL=C.UTF-8

if [ ! -x "$linux" ]; then
  echo "skipped: the Linux build $linux is missing (cmake -S . -B build && cmake --build build)"
  exit 77
fi
win_start "$1" "$2"

host_cxx=${HOST_CXX:-c++}
if ! command -v "$host_cxx" >/dev/null; then
  echo "skipped: no C++ compiler for this machine to build the corpus generator (apt-get install g++)"
  exit 77
fi
"$host_cxx" -std=c++17 -O2 "$src/bench/corpus.cpp" -o "$work/corpus" || { echo "could not build the corpus generator"; exit 1; }

corpus=$work/corpus-in
expected=$work/corpus-expected
mkdir -p "$corpus" "$expected"
"$work/corpus" fleet "$corpus" 600 11 || { echo "could not generate the corpus"; exit 1; }
"$work/corpus" fleet "$expected" 600 11 converted
# A large version 1.1 file with a correct checksum converts to itself.
"$work/corpus" big "$corpus/big.pid" 8 5 1.1
cp "$corpus/big.pid" "$expected/big.pid"
# Files both must refuse, each with its message.
printf 'Pid-Version: 2.0\nx=1\n' >"$corpus/refused-version.pid"
printf 'Pid-Version:\nx=1\n' >"$corpus/refused-no-word.pid"
printf 'Pid-Version: 1.1\0\nx=1\n' >"$corpus/refused-zero.pid"
mkdir "$corpus/refused-directory.pid"
printf 'x=1\n' >"$corpus/with blank.pid"
printf 'x=1\n' >"$corpus/upper.PID"

for system in linux windows; do
  mkdir -p "$work/$system"
  cp -a "$corpus" "$work/$system/in"
  mkdir "$work/$system/out"
done

started=$SECONDS
(cd "$work/linux" && "$linux" 'in|out|4721' >stdout 2>stderr)
check_equal "Linux build: exit status" 0 "$?"
linux_seconds=$((SECONDS - started))
started=$SECONDS
(cd "$work/windows" && korvane 'in|out|4721' && cp "$work/run.err" stderr && echo "$status" >status)
check_equal "Windows build: exit status" 0 "$(cat "$work/windows/status")"
check_equal "Windows build: standard output" "" "$(cat "$work/run.out")"
echo "converted by Linux in ${linux_seconds} s, by Windows under wine in $((SECONDS - started)) s"

# The messages: one per refused file, in the same order.
linux_messages=$(cat "$work/linux/stderr")
windows_lines=$(grep -c $'\r$' "$work/windows/stderr")
check_equal "Windows messages: every line ends in CR LF" "$(wc -l <"$work/windows/stderr")" "$windows_lines"
windows_messages=$(tr -d '\r' <"$work/windows/stderr" | tr '\\' '/')
check_equal "messages of the two builds" "$linux_messages" "$windows_messages"
check_equal "messages: one per refused file" 4 "$(printf '%s\n' "$linux_messages" | grep -c refused)"

# The converted files.
if diff -r "$work/linux/out" "$work/windows/out" >"$work/diff" 2>&1; then
  pass
else
  fail "the two builds' converted files differ:"
  head -20 "$work/diff"
fi
# And the generator's own expectations, which neither build computed.
differing=""
for file in "$expected"/*.pid; do
  cmp -s "$file" "$work/windows/out/${file##*/}" || differing="$differing ${file##*/}"
done
check_equal "Windows build: files that differ from the generator's expectation" "" "$differing"
check_equal "converted files" \
  "$(cd "$corpus" && ls | grep -v '^refused' | LC_ALL=C sort)" "$(ls "$work/windows/out" | LC_ALL=C sort)"

win_finish
