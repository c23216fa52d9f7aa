#!/usr/bin/env bash
# The Windows build end to end under wine:
#   EndToEndTest.sh ARCH EXE SOURCE_DIR [HOLDFILE_EXE [FILEATTRIBUTES_EXE]]
# Standard error goes to a file, so every message is a CR LF line there and
# no message box opens. Converted files are compared with fixed expectations
# (the shipped examples) or with tests/ExpectedOutput.cpp's statement of the
# format, built for this machine. Prints each failed check, ends with
# "N passed, M failed"; exits 77 when wine cannot run ARCH here.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
src=$3
holdfile=${4:-$(dirname "$2")/HoldFile.exe}
fileattributes=${5:-$(dirname "$holdfile")/FileAttributes.exe}
# Linux names are UTF-8 here, so that wine sees the non-ASCII names below as
# the characters they spell.
export LC_ALL=C.UTF-8

win_start "$1" "$2"

use_expected_plain "$src"

write_expected_examples "$work/expected"

# examples_in DIR: DIR holds a fresh copy of the examples.
examples_in() {
  mkdir -p "$1"
  cp "$src"/examples/*.pid "$1/"
}

# check_examples WHAT DIR: DIR holds the three examples converted.
check_examples() {
  local name
  for name in "${converted_examples[@]}"; do check_file "$1" "$work/expected/$name" "$2/$name"; done
}

# check_no_temporaries WHAT DIR: no temporary output file was left in DIR.
check_no_temporaries() {
  local left
  left=$(find "$2" -maxdepth 1 -name '.korvane-*' -printf '%P ')
  check_equal "$1: temporary files left" "" "$left"
}

# --- The command line ------------------------------------------------------
korvane
check_run "no argument" "Korvane: command line expected!"
korvane 'Z:\tmp|Z:\tmp'
check_run "one bar" "Korvane: command line not correct"
# The usage and the version go where messages go: here, CR LF lines.
korvane --version
check_run "--version" "korvane $(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
korvane --help
check_equal "--help: exit status" 0 "$status"
check_equal "--help: standard output" "" "$stdout_text"
check_equal "--help: first line" "$(printf 'Usage: korvane "INDIR|OUTDIR|CODE"\r')" "$(head -n1 "$work/run.err")"
check_equal "--help: every line ends in CR LF" "" "$(grep -v $'\r$' "$work/run.err")"
check_equal "--help: same as -h" "$(cat "$work/run.err")" "$(korvane -h; cat "$work/run.err")"
korvane '/?'
check_equal "/?: the usage" "$(cat "$work/run.err"; echo .)" "$(korvane --help; cat "$work/run.err"; echo .)"
check_equal "the usage names the Windows manual" "$(printf 'The manual tells the rest: korvane.html, beside korvane.exe\r')" \
  "$(tail -n 1 "$work/run.err")"
# As a technician asks in cmd: cmd leaves the blank before a redirection on
# the command line, so the word comes with white space after it.
if children_or_skip "help and version asked through cmd"; then
  mkdir -p "$work/cmd"
  win_exe=$(winpath "$exe")
  printf '%s\r\n' '@echo off' \
    "\"$win_exe\" --help 2> help.txt" \
    "\"$win_exe\" --version 2>version.txt" \
    "\"$win_exe\"   -h  2> h.txt" \
    "\"$win_exe\" /? 2> question.txt" \
    "\"$win_exe\" --help x 2> near.txt" >"$work/cmd/ask.bat"
  (cd "$work/cmd" && bash "$windows_dir/wine-run.sh" "$arch" cmd /c ask.bat </dev/null >cmd.out 2>cmd.err)
  check_equal "help and version through cmd: cmd's own output" "" "$(cat "$work/cmd/cmd.out" "$work/cmd/cmd.err")"
  usage=$(cat "$work/run.err"; echo .)
  for answer in help.txt h.txt question.txt; do
    check_equal "help through cmd: $answer" "$usage" "$(cat "$work/cmd/$answer"; echo .)"
  done
  # Through a pipe to more, which shows it on cmd's standard output.
  printf '%s\r\n' '@echo off' "\"$win_exe\" --help 2>&1 | more" >"$work/cmd/paged.bat"
  (cd "$work/cmd" && bash "$windows_dir/wine-run.sh" "$arch" cmd /c paged.bat </dev/null >cmd.out 2>cmd.err)
  check_equal "help through cmd, piped to more" "$(cat "$work/run.err")" "$(cat "$work/cmd/cmd.out" "$work/cmd/cmd.err")"
  check_equal "version through cmd" "$(crlf_lines "korvane $(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"; echo .)" \
    "$(cat "$work/cmd/version.txt"; echo .)"
  check_equal "a near miss through cmd" "$(crlf_lines "Korvane: command line not correct"; echo .)" "$(cat "$work/cmd/near.txt"; echo .)"
fi
mkdir -p "$work/untouched"
examples_in "$work/untouched/in"
korvane "$(winpath "$work/untouched/in")|$(winpath "$work/untouched/out")|4722"
check_run "wrong access code" "Korvane: Sorry, you are not authorized for using!"
check_listing "wrong access code" "$work/untouched" in

# --- The console companion -------------------------------------------------
# korvane.com answers on standard output and shows every message as a line
# on standard error, never in a box; its exit status is korvane.exe's.
version=$(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
# check_companion WHAT ANSWER MESSAGE ARGUMENT...: korvane.com with the
# arguments writes ANSWER on standard output and MESSAGE on standard error
# (each as CR LF lines, compared without the last line end).
check_companion() {
  local what=$1 answer=$2 message=$3
  shift 3
  companion "$@"
  check_equal "companion $what: exit status" 0 "$status"
  check_equal "companion $what: standard output" "$answer" "$(cat "$work/run.out")"
  check_equal "companion $what: standard error" "$message" "$(cat "$work/run.err")"
}
korvane --help
usage=$(cat "$work/run.err")
check_companion --help "$usage" "" --help
check_companion /? "$usage" "" /?
check_companion --version "$(crlf_lines "korvane $version")" "" --version
check_companion "no argument" "" "$(crlf_lines "Korvane: command line expected!")"
check_companion "a wrong access code" "" "$(crlf_lines "Korvane: Sorry, you are not authorized for using!")" 'Z:\tmp|Z:\tmp|4722'
check_companion "an empty output field" "" "$(crlf_lines "Korvane: command line not correct")" 'Z:\tmp||4721'
# Typed at cmd's prompt, "korvane" is the companion, and cmd waits for it:
# the next line typed sees every output and the whole log.
big=$work/big
mkdir -p "$big/in" "$big/out"
for ((i = 1; i <= 3000; i++)); do printf 'Robot-Key: R%d\r\nPid-Version: 1.0\r\nx=1\r\n' "$i" >"$big/in/R$i.pid"; done
printf 'Pid-Version: 9\r\n' >"$big/in/Z.pid"
cp "$exe" "${exe%.exe}.com" "$big/"
if children_or_skip "the companion typed at cmd's prompt"; then
  typed_in_cmd "$big" 'korvane "in|out|4721" 2> big.log' 'dir /b out > listed.txt' 'type big.log > typed.txt'
  check_equal "typed at the prompt: outputs there when the next line runs" 3000 "$(grep -c '\.pid' "$big/listed.txt" 2>/dev/null)"
  check_equal "typed at the prompt: the log, typed at once" "$(crlf_lines 'Korvane: don'"'"'t know how to convert in\Z.pid'; echo .)" \
    "$(cat "$big/typed.txt" 2>/dev/null; echo .)"
fi

# --- The shipped examples --------------------------------------------------
in=$work/examples/in
out=$work/examples/out
examples_in "$in"
mkdir -p "$out"
win_in=$(winpath "$in")
win_out=$(winpath "$out")
korvane "$win_in|$win_out|4721"
check_run "examples" "Korvane: don't know how to convert $win_in\\R1004.pid"
check_examples "examples" "$out"
check_listing "examples" "$out" "${converted_examples[@]}"
diff -r "$src/examples" "$in" >/dev/null && pass || fail "examples: an input file was changed"

# --- Hostile input ---------------------------------------------------------
# Each file is converted or gets exactly one message. The converted ones are
# all free of markers, so the expected output is the format's plain-text case.
in=$work/hostile/in
out=$work/hostile/out
mkdir -p "$in" "$out" "$work/hostile/expected"
win_in=$(winpath "$in")
win_out=$(winpath "$out")
RANDOM=7
garbage=""
for ((i = 0; i < 65536; i++)); do
  printf -v byte '\\x%02x' $((RANDOM & 255))
  garbage+=$byte
done
printf '%b' "$garbage" >"$in/garbage.pid"
head -c 1000 /dev/zero | tr '\0' '\n' >"$in/feeds.pid"
head -c 1000 /dev/zero | tr '\0' '\r' >"$in/returns.pid"
head -c $((16 << 20)) /dev/zero | tr '\0' 'p' >"$in/long-line.pid"
head -c 1000000 /dev/zero | tr '\0' '\n' >"$in/empty-lines.pid"
printf 'a\nRobot\0-Key: R9\nChe\0cksum: 1\nb' >"$in/zero-markers.pid"
printf 'Pid-Version: 1.1\0junk\nx=1' >"$in/zero-version.pid"
printf 'x=1\r\ny=2\r\n' >"$in/R 1.pid"
printf 'x=\xe9\n' >"$in/été.pid"  # é is in the ANSI code page
# The robot keys of the files that convert, each file named KEY.pid.
hostile_converted=(garbage feeds returns long-line empty-lines zero-markers "R 1")
for key in "${hostile_converted[@]}"; do expect_plain "$key" "$in/$key.pid" "$work/hostile/expected/$key.pid"; done
expect_plain $'\xe9t\xe9' "$in/été.pid" "$work/hostile/expected/été.pid"
korvane "$win_in|$win_out|4721"
check_run "hostile input" "Korvane: don't know how to convert $win_in\\zero-version.pid"
for key in "${hostile_converted[@]}" été; do
  check_file "hostile input $key" "$work/hostile/expected/$key.pid" "$out/$key.pid"
done
check_listing "hostile input" "$out" "${hostile_converted[@]/%/.pid}" été.pid

# --- Which names are converted ---------------------------------------------
# Only names ending in ".pid", in any letter case; names the ANSI code page
# cannot hold reach the program with "?" in them and cannot be opened, and
# nothing is written under another name for them; a directory is no input.
in=$work/names/in
out=$work/names/out
mkdir -p "$in" "$out" "$work/names/expected" "$in/D.pid"
win_in=$(winpath "$in")
win_out=$(winpath "$out")
for name in R1.pid R1.pidx R2.PID R3.Pid R4.pid.bak R5pid ☃.pid 机器.pid $'\xe9t\xe9.pid'; do
  printf 'x=%s\n' "$name" >"$in/$name"
done
expect_plain R1 "$in/R1.pid" "$work/names/expected/R1.pid"
expect_plain R2 "$in/R2.PID" "$work/names/expected/R2.PID"
expect_plain R3 "$in/R3.Pid" "$work/names/expected/R3.Pid"
korvane "$win_in|$win_out|4721"
# In the order of the names' bytes: "?" sorts before letters.
check_run "names" \
  "Korvanex: error while opening input-file: $win_in\\?.pid" \
  "Korvanex: error while opening input-file: $win_in\\??.pid" \
  "Korvanex: error while opening input-file: $win_in\\?t?.pid" \
  "Korvanex: error while opening input-file: $win_in\\D.pid"
for name in R1.pid R2.PID R3.Pid; do check_file "names $name" "$work/names/expected/$name" "$out/$name"; done
check_listing "names" "$out" R1.pid R2.PID R3.Pid

# --- Converting in place ---------------------------------------------------
# A replaced file keeps its hidden and system attributes. (Its
# not-content-indexed attribute, creation time, and owner and DACL where they
# are its own are kept too, but wine 8 cannot show that: it stores only the
# hidden and system bits (in the user.DOSATTRIB attribute of the Linux file)
# and reports every file as marked for the archive; its creation time is the
# Linux file's birth time, which no call can set; and a file's owner and
# DACL are made up from the Linux owner and permission bits, a DACL it is
# given being stored nowhere.)
dir=$work/in-place
examples_in "$dir"
# file_attributes NAME [SET]: shows (or sets to SET) the attributes of NAME in $dir.
file_attributes() {
  if [ $# -eq 2 ]; then
    bash "$windows_dir/wine-run.sh" "$arch" "$fileattributes" set "$(winpath "$dir/$1")" "$2" 0
  else
    bash "$windows_dir/wine-run.sh" "$arch" "$fileattributes" get "$(winpath "$dir/$1")" | tr -d '\r' | cut -d' ' -f1
  fi
}
file_attributes R1001.pid 0x6
file_attributes R1003.pid 0x2
check_equal "in place: the attributes set beforehand" "0x26 0x22 0x20" \
  "$(file_attributes R1001.pid) $(file_attributes R1003.pid) $(file_attributes R1002.pid)"
korvane "$(winpath "$dir")|$(winpath "$dir")|4721"
check_run "in place" "Korvane: don't know how to convert $(winpath "$dir")\\R1004.pid"
check_examples "in place" "$dir"
check_file "in place: the file it cannot convert is left alone" "$src/examples/R1004.pid" "$dir/R1004.pid"
check_listing "in place" "$dir" "${converted_examples[@]}" R1004.pid
check_equal "in place: hidden and system kept" "0x26 0x22 0x20" \
  "$(file_attributes R1001.pid) $(file_attributes R1003.pid) $(file_attributes R1002.pid)"

# --- A missing output directory, empty folder fields -----------------------
# A missing output folder is said once, before any input is read (one box,
# not one per file); an empty folder field would mean the drive's root and
# is refused as a command line that is not correct.
in=$work/no-output/in
examples_in "$in"
printf 'Pid-Version:\n' >"$in/R1002b.pid"
win_in=$(winpath "$in")
win_out=$(winpath "$work/no-output/missing")
korvane "$win_in|$win_out|4721"
check_run "missing output directory" "Korvanex: error while opening output-directory: $win_out"
check_listing "missing output directory" "$work/no-output" in
korvane "$win_in||4721"
check_run "empty output folder field" "Korvane: command line not correct"
korvane " |$win_in|4721"
check_run "empty input folder field" "Korvane: command line not correct"
check_listing "empty folder fields" "$work/no-output" in
# An output folder in which nothing can be created (a read-only drive: a
# file system mounted read-only) is said once as well.
mkdir -p "$work/no-output/read-only"
if mount -t tmpfs -o ro tmpfs "$work/no-output/read-only" 2>/dev/null; then
  win_out=$(winpath "$work/no-output/read-only")
  korvane "$win_in|$win_out|4721"
  umount "$work/no-output/read-only"
  check_run "read-only output directory" "Korvanex: error while opening output-directory: $win_out"
else
  echo "read-only output directory: not run here: no file system can be mounted read-only (needs root)"
fi

# --- Replacing existing output files ---------------------------------------
# Longer and shorter than the new contents: no old bytes may remain.
in=$work/replace/in
out=$work/replace/out
examples_in "$in"
mkdir -p "$out"
head -c 5000 /dev/zero | tr '\0' 'o' >"$out/R1001.pid"
printf 'old' >"$out/R1002.pid"
korvane "$(winpath "$in")|$(winpath "$out")|4721"
check_run "replacing" "Korvane: don't know how to convert $(winpath "$in")\\R1004.pid"
check_examples "replacing" "$out"
check_listing "replacing" "$out" "${converted_examples[@]}"

# --- Targets that cannot be replaced ---------------------------------------
# A read-only file and a directory at the target: one message each before
# anything is written, the target left as it was, no temporary file left.
in=$work/locked/in
out=$work/locked/out
examples_in "$in"
mkdir -p "$out" "$out/R1002.pid"
printf 'keep me\r\n' >"$out/R1001.pid"
cp "$out/R1001.pid" "$work/locked/R1001.before"
chmod a-w "$out/R1001.pid"
win_out=$(winpath "$out")
korvane "$(winpath "$in")|$win_out|4721"
check_run "read-only and directory targets" \
  "Korvanex: error while opening output-file: $win_out\\R1001.pid" \
  "Korvanex: error while opening output-file: $win_out\\R1002.pid" \
  "Korvane: don't know how to convert $(winpath "$in")\\R1004.pid"
check_file "read-only target left as it was" "$work/locked/R1001.before" "$out/R1001.pid"
[ -d "$out/R1002.pid" ] && [ -z "$(ls -A "$out/R1002.pid")" ] && pass || fail "the directory at the target was changed"
check_file "read-only and directory targets: the other file" "$work/expected/R1003.pid" "$out/R1003.pid"
check_no_temporaries "read-only and directory targets" "$out"
check_listing "read-only and directory targets" "$out" R1001.pid R1002.pid R1003.pid

# --- Files held open by another program ------------------------------------
# HoldFile opens a path without any sharing and keeps it until its standard
# input ends. hold PATH FD: starts one on PATH writing to fd FD, waits until it
# holds the file; its process id is in $held.
hold() {
  local fifo=$work/hold-$2 i
  mkfifo "$fifo.in"
  bash "$windows_dir/wine-run.sh" "$arch" "$holdfile" "$(winpath "$1")" 120 <"$fifo.in" >"$fifo.out" 2>&1 &
  held=$!
  eval "exec $2>\"\$fifo.in\""
  for ((i = 0; i < 300; i++)); do
    grep -q '^holding' "$fifo.out" 2>/dev/null && return 0
    kill -0 "$held" 2>/dev/null || break
    sleep 0.1
  done
  fail "HoldFile could not hold $1: $(cat "$fifo.out")"
  return 1
}
in=$work/held/in
out=$work/held/out
examples_in "$in"
mkdir -p "$out"
printf 'in use\r\n' >"$out/R1001.pid"
cp "$out/R1001.pid" "$work/held/R1001.before"
win_in=$(winpath "$in")
win_out=$(winpath "$out")
if [ ! -f "$holdfile" ]; then
  fail "files held open: $holdfile is missing"
elif hold "$out/R1001.pid" 7 && holding_target=$held && hold "$in/R1002.pid" 8; then
  korvane "$win_in|$win_out|4721"
  exec 7>&- 8>&-
  wait "$holding_target" "$held"
  check_run "files held open" \
    "Korvanex: error while opening output-file: $win_out\\R1001.pid" \
    "Korvanex: error while opening input-file: $win_in\\R1002.pid" \
    "Korvane: don't know how to convert $win_in\\R1004.pid"
  check_file "held target left as it was" "$work/held/R1001.before" "$out/R1001.pid"
  check_file "files held open: the other file" "$work/expected/R1003.pid" "$out/R1003.pid"
  check_no_temporaries "files held open" "$out"
  check_listing "files held open" "$out" R1001.pid R1003.pid
else
  exec 7>&- 8>&-
  wait
fi

# --- Long paths ------------------------------------------------------------
# A path of 260 characters or more cannot be opened; one a character shorter
# can. long_dir DIR LENGTH: makes DIR whose Windows path has LENGTH characters.
long_dir() {
  local dir=$1
  while [ $(($(winpath "$dir" | wc -c) + 101)) -le "$2" ]; do dir=$dir/$(printf 'd%.0s' {1..100}); done
  while [ "$(winpath "$dir" | wc -c)" -lt "$2" ]; do dir=${dir}x; done
  mkdir -p "$dir"
  long=$dir
}
# name_of LENGTH: a name of LENGTH characters ending in ".pid".
name_of() { printf 'n%.0s' $(seq $(($1 - 4))); printf '.pid'; }

# long_paths SIDE: in a directory whose path has 230 characters, on the input
# or the output SIDE, a name of 28 characters gives a path of 259 and
# converts, one of 29 gives 260 and gets the message about that side. The
# names are longer than a temporary file's.
long_paths() {
  local side=$1 name259 name260
  name259=$(name_of 28)
  name260=$(name_of 29)
  long_dir "$work/long-$side" 230
  if [ "$side" = input ]; then
    in=$long
    out=$work/long-$side-short
  else
    in=$work/long-$side-short
    out=$long
  fi
  mkdir -p "$in" "$out"
  printf 'x=1' >"$in/$name259"
  printf 'x=2' >"$in/$name260"
  expect_plain "${name259%.pid}" "$in/$name259" "$work/long-$side-259"
  local win_dir
  win_dir=$(winpath "$long")
  korvane "$(winpath "$in")|$(winpath "$out")|4721"
  check_run "$side path of 260 characters" "Korvanex: error while opening $side-file: $win_dir\\$name260"
  check_file "$side path of 259 characters" "$work/long-$side-259" "$out/$name259"
  check_no_temporaries "long $side paths" "$out"
  check_listing "long $side paths" "$out" "$name259"
}
long_paths input
long_paths output

# A target path of 247 characters is a path Windows can hold; the program
# must write it even though a name like ".korvane-XXXXXX.tmp" beside it would
# have 260.
in=$work/short-name-in
mkdir -p "$in"
long_dir "$work/short-name" 240
out=$long
printf 'x=1' >"$in/ab.pid"
expect_plain ab "$in/ab.pid" "$work/short-name-expected"
korvane "$(winpath "$in")|$(winpath "$out")|4721"
check_run "target of 247 characters, whose usual temporary name would have 260"
check_file "target of 247 characters, whose usual temporary name would have 260" "$work/short-name-expected" "$out/ab.pid"
check_no_temporaries "target of 247 characters" "$out"

# There a temporary file gets the short name: "~" and letters or digits.
# What a run ended by force left under it, its record names (the hidden
# file every run keeps in the output folder, there under a short name too,
# "~" and three letters or digits): the next run removes it, and the
# record; a user's own file of that form stays, hidden and temporary as a
# run's are made or not, and so does one named a little otherwise.
printf 'half a file' >"$out/~Ab3dE"
printf 'korvane run record\n~Ab3dE\n' >"$out/~K1l"
printf 'mine' >"$out/~notes1"
printf 'mine too' >"$out/~notes.txt"
bash "$windows_dir/wine-run.sh" "$arch" "$fileattributes" set "$(winpath "$out/~notes1")" 0x102 0
korvane "$(winpath "$in")|$(winpath "$out")|4721"
check_run "a short-named leftover beside the target"
check_file "a short-named leftover beside the target" "$work/short-name-expected" "$out/ab.pid"
check_listing "a short-named leftover its record names is removed, a user's file of that form stays" "$out" \
  ab.pid "~notes1" "~notes.txt"
check_equal "a user's file of the short form keeps its bytes" "mine" "$(cat "$out/~notes1")"

win_finish
