#!/usr/bin/env bash
# The batch files under wine's cmd: BatchFileTest.sh ARCH EXE DOC_DIR
# DOC_DIR is the build's doc/, with convert.bat as the ZIP ships it and the
# configured Windows manual, korvane-windows.man.
#  - convert.bat on a folder of good and bad files, on one of good files
#    only, on a missing folder, on one without .pid files, without arguments,
#    typed and as started by Explorer (a drop, two items dropped, a
#    double-click): its log, its last line, its exit code and its pause;
#  - every example of the Windows manual (between .EX and .EE), run as its
#    "example" line says, so that no example in the manual can rot.
#  - every example of README.txt, typed in the kit's folder.
# The kit (korvane.exe, korvane.com and convert.bat) stands in the folder the
# ZIP unpacks to, korvane-VERSION-winNN, nested in another of that name as
# Explorer's "Extract All" nests it, under a folder with blanks and
# parentheses in its name: never where a text could name it, so that an
# example that works here works wherever the ZIP was unpacked. The examples
# work on C:\PID, both in the wine prefix's drive C:. Exits 77 when wine
# cannot run ARCH here.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
doc=$3
export LC_ALL=C.UTF-8

win_start "$1" "$2"
# cmd starts every program of these tests.
if [ "$arch" = i686 ] && reason=$(wine32_children_reason) && [ -n "$reason" ]; then
  echo "skipped: $reason"
  exit 77
fi
drive_c=$WINEPREFIX/drive_c
# The folder the ZIP unpacks to, as README.txt names it.
kit_name=$(grep -o 'korvane-[0-9.]*-win[0-9]*' "$doc/README.txt" | head -n 1)
[ -n "$kit_name" ] || { echo "README.txt names no folder korvane-VERSION-winNN"; exit 1; }
unpacked='Tech tools (x86)'
kit_win="C:\\$unpacked\\$kit_name\\$kit_name"
kit=$drive_c/$unpacked/$kit_name/$kit_name
pid=$drive_c/PID
rm -rf "${drive_c:?}/$unpacked" "$pid"
mkdir -p "$kit"
cp "$exe" "$kit/korvane.exe"
cp "${exe%.exe}.com" "$kit/korvane.com"
cp "$doc/convert.bat" "$kit/convert.bat"
write_expected_examples "$work/expected"
trap 'rm -rf "$drive_c/$unpacked" "$pid"; win_cleanup' EXIT

# linux_path WINDOWS_PATH: where a C:\ path of the prefix is on Linux.
linux_path() {
  local path=${1#C:\\}
  printf '%s/%s' "$drive_c" "${path//\\//}"
}

# run_in_cmd ARGUMENT...: runs cmd /c with ARGUMENT... in the kit's folder
# (or in $cmd_dir), no input; sets $status, $out_text (standard output, CR
# removed) and $err_file. A batch file named by its whole path, which holds
# blanks, is started with call: cmd /c takes the first and the last double
# quote of a line that begins with one as quoting the whole line.
run_in_cmd() {
  (cd "${cmd_dir:-$kit}" && bash "$windows_dir/wine-run.sh" "$arch" cmd /c "$@" </dev/null >"$work/cmd.out" 2>"$work/cmd.err")
  status=$?
  out_text=$(tr -d '\r' <"$work/cmd.out")
  err_file=$work/cmd.err
}

# dropped_on_convert_bat ITEM...: as Explorer starts convert.bat for items
# dropped onto it (none: a double-click). Explorer's cmd names the batch file
# in %cmdcmdline%, which wine's cmd does not set; a variable of that name
# overrides it in Microsoft's cmd as well, so the test sets it to what
# Explorer's cmd would hold.
dropped_on_convert_bat() {
  local line="C:\\windows\\system32\\cmd.exe /c \"\"$kit_win\\convert.bat\""
  cmdcmdline="$line${*:+ $*}\"" run_in_cmd convert.bat "$@"
}

# last_line: the last line of the last run's standard output, before the
# prompt of a pause, if any (it waited for a key, and found none).
last_line() { printf '%s\n' "$out_text" | sed '/^$/d; /^Press any key/d' | tail -n 1; }
# check_paused WHAT yes|no: whether the last run waited for a key at its end.
check_paused() {
  local paused=no
  [[ $(printf '%s\n' "$out_text" | sed '/^$/d' | tail -n 1) == "Press any key"* ]] && paused=yes
  check_equal "$1: waited for a key" "$2" "$paused"
}

# check_converted WHAT WINDOWS_DIR: the three examples that convert are there.
check_converted() {
  local name
  for name in "${converted_examples[@]}"; do
    check_file "$1: $name" "$work/expected/$name" "$(linux_path "$2")/$name"
  done
}

# check_log WHAT FILE MESSAGE...: FILE holds exactly these CR LF lines.
check_log() {
  local what=$1 file=$2
  shift 2
  if [ -f "$file" ]; then
    check_equal "$what" "$(crlf_lines "$@"; echo .)" "$(cat "$file"; echo .)"
  else
    fail "$what: no log at $file"
  fi
}

# --- convert.bat -------------------------------------------------------------
# Good and bad files, a folder dropped onto it: the outputs go into
# "converted" inside it, the log beside them holds one line per bad file, the
# last line says PROBLEMS and how many converted, the exit code is 1, and it
# waits for a key so that the window stays open.
mixed=$pid/mixed
mkdir -p "$mixed/R2002.pid"
cp "$windows_dir"/../../examples/*.pid "$mixed/"
printf 'Pid-Version:\nx=1\n' >"$mixed/R2001.pid"
printf 'not a PID file\n' >"$mixed/notes.txt"
dropped_on_convert_bat 'C:\PID\mixed'
check_equal "convert.bat, bad files: exit code" 1 "$status"
check_converted "convert.bat, bad files" 'C:\PID\mixed\converted'
log='C:\PID\mixed\converted\korvane.log'
messages=("Korvane: don't know how to convert C:\\PID\\mixed\\R1004.pid"
  "Korvane: unknown Pid-Version C:\\PID\\mixed\\R2001.pid"
  "Korvanex: error while opening input-file: C:\\PID\\mixed\\R2002.pid")
check_log "convert.bat, bad files: the log" "$(linux_path "$log")" "${messages[@]}"
check_equal "convert.bat, bad files: the messages, then the last line" \
  "$(printf '%s\n' "${messages[@]}" "PROBLEMS: 3 of 6 .pid files converted; Korvane reported the problems above; they are in \"$log\".")" \
  "$(printf '%s\n' "$out_text" | sed '/^$/d; /^Press any key/d' | tail -n 4)"
check_paused "convert.bat, one folder, as dropped" yes
check_listing "convert.bat, bad files: the output folder" "$(linux_path 'C:\PID\mixed\converted')" \
  "${converted_examples[@]}" korvane.log
check_equal "convert.bat, bad files: the folder given is left as it was" \
  "R1001.pid R1002.pid R1003.pid R1004.pid R2001.pid R2002.pid converted notes.txt " "$(ls "$mixed" | tr '\n' ' ')"

# Names with a u-umlaut, in a console (a terminal, as a technician sees it):
# the log's lines show them as the console shows the rest; the log itself
# stays in the ANSI code page, as Korvane wrote it.
umlaut=$pid/Müller
mkdir -p "$umlaut"
cp "$windows_dir"/../../examples/R100[14].pid "$umlaut/"
printf 'Pid-Version: 3\r\n' >"$umlaut/Rü8.pid"
(cd "$kit" && timeout -k 10 "$KORVANE_WINE_TIMEOUT" script -qfec \
  "$(printf '%q ' "${wine_command[@]}" cmd /c convert.bat 'C:\PID\Müller')" /dev/null) \
  </dev/null >"$work/screen.txt" 2>&1
messages=("Korvane: don't know how to convert C:\\PID\\Müller\\R1004.pid"
  "Korvane: don't know how to convert C:\\PID\\Müller\\Rü8.pid")
check_equal "convert.bat in a console, names with ü: the messages as shown" "$(printf '%s\n' "${messages[@]}")" \
  "$(sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' "$work/screen.txt" | tr -d '\r' | grep '^Korvane')"
check_log "convert.bat in a console, names with ü: the log, in the ANSI code page" \
  "$(linux_path 'C:\PID\Müller\converted\korvane.log')" "${messages[@]//ü/$'\xfc'}"

# Good files only, into a folder of its own that does not exist yet: an empty
# log, OK and exit code 0.
mkdir -p "$pid/good one"
cp "$windows_dir"/../../examples/R100[123].pid "$pid/good one/"
run_in_cmd convert.bat 'C:\PID\good one' 'C:\PID\good one v1.1'
check_equal "convert.bat, good files: exit code" 0 "$status"
check_converted "convert.bat, good files" 'C:\PID\good one v1.1'
check_log "convert.bat, good files: the log" "$(linux_path 'C:\PID\good one v1.1\korvane.log')"
check_equal "convert.bat, good files: the last line" \
  'OK: 3 of 3 .pid files of "C:\PID\good one" are converted into "C:\PID\good one v1.1".' "$(last_line)"
check_paused "convert.bat, two folders" no

# A full output drive: nothing can be converted, and no message can reach the
# log there. Never OK then: Korvane ends with exit code 1, and convert.bat
# says PROBLEMS.
mkdir -p "$pid/full"
if mount -t tmpfs -o size=64k tmpfs "$pid/full" 2>/dev/null; then
  head -c 1M /dev/zero >"$pid/full/filler" 2>/dev/null
  run_in_cmd convert.bat 'C:\PID\good one' 'C:\PID\full'
  umount "$pid/full"
  check_equal "convert.bat, full output drive: exit code" 1 "$status"
  check_equal "convert.bat, full output drive: the last line" \
    'PROBLEMS: Korvane could not write all of its messages to "C:\PID\full\korvane.log" (is that disk full?), so which of the 3 .pid files were converted is not known.' \
    "$(last_line)"
else
  echo "convert.bat, full output drive: not run here: no file system can be mounted (needs root)"
fi

# A mistyped folder is reported, and no folder is made for it.
run_in_cmd convert.bat 'C:\PID\missing'
check_equal "convert.bat, missing folder: exit code" 1 "$status"
check_equal "convert.bat, missing folder: the message and the last line" \
  "Korvanex: error while opening input-directory: C:\\PID\\missing" "$(printf '%s\n' "$out_text" | sed -n 1p)"
case $(last_line) in
  "PROBLEMS: "*) pass ;;
  *) fail "convert.bat, missing folder: the last line is $(last_line)" ;;
esac
check_absent "convert.bat, missing folder: nothing made" "$pid/missing"

run_in_cmd convert.bat
check_equal "convert.bat without arguments: exit code" 2 "$status"
check_equal "convert.bat without arguments: the usage" \
  "Usage: convert.bat INFOLDER [OUTFOLDER], or drop a folder onto convert.bat." "$(last_line)"
check_paused "convert.bat without arguments, typed" no

# A folder without a .pid file is a problem of its own, and gets no output
# folder; typed in cmd, convert.bat does not wait, even given one folder.
mkdir -p "$pid/nothing"
printf 'not a PID file\n' >"$pid/nothing/notes.txt"
run_in_cmd convert.bat 'C:\PID\nothing'
check_equal "convert.bat, no .pid file: exit code" 1 "$status"
check_equal "convert.bat, no .pid file: the only line" \
  'PROBLEMS: there is no .pid file in "C:\PID\nothing"; nothing was converted.' "$out_text"
check_listing "convert.bat, no .pid file: nothing made" "$pid/nothing" notes.txt

# Two folders dropped at once are refused, not converted one into the other,
# and the window waits; so does a double-click, with the usage.
dropped_on_convert_bat 'C:\PID\mixed' 'C:\PID\nothing'
check_equal "convert.bat, two folders dropped: exit code" 2 "$status"
check_equal "convert.bat, two folders dropped: the last line" \
  "PROBLEMS: more than one item was dropped onto convert.bat; nothing was converted. Drop one folder at a time." \
  "$(last_line)"
check_paused "convert.bat, two folders dropped" yes
check_listing "convert.bat, two folders dropped: nothing made" "$pid/nothing" notes.txt
dropped_on_convert_bat
check_equal "convert.bat, double-clicked: exit code" 2 "$status"
check_equal "convert.bat, double-clicked: the usage" \
  "Usage: convert.bat INFOLDER [OUTFOLDER], or drop a folder onto convert.bat." "$(last_line)"
check_paused "convert.bat, double-clicked" yes

# --- The examples of the manual and of README.txt -----------------------------
# run_example NAME STARTED_IN ARGUMENTS OUTPUT LOG LAST: runs the example
# written to NAME in the kit's folder, with ARGUMENTS (as cmd reads them),
# from cmd in STARTED_IN ("Korvane folder", or a C:\ folder), on a fresh
# C:\PID\cell 4 with the shipped examples: the three that convert must be in
# OUTPUT, LOG (standard error for "-") must hold the message about R1004.pid
# alone, LAST, when given, must be the last line printed, and nothing may be
# written into the kit's folder, where a user may not be allowed to write.
run_example() {
  local name=$1 started_in=$2 arguments=$3 output=$4 log=$5 last=$6 failed_before=$failed
  local -a argv
  rm -rf "$pid"
  mkdir -p "$pid/cell 4"
  cp "$windows_dir"/../../examples/*.pid "$pid/cell 4/"
  eval "argv=($arguments)"
  if [ "$started_in" = "Korvane folder" ]; then
    cmd_dir=$kit run_in_cmd call "$kit_win\\$name" "${argv[@]}"
  else
    cmd_dir=$(linux_path "$started_in") run_in_cmd call "$kit_win\\$name" "${argv[@]}"
  fi
  check_converted "example $name" "$output"
  local message="Korvane: don't know how to convert C:\\PID\\cell 4\\R1004.pid"
  if [ "$log" = - ]; then
    check_log "example $name: standard error" "$err_file" "$message"
  else
    check_log "example $name: the log" "$(linux_path "$log")" "$message"
  fi
  [ -z "$last" ] || check_equal "example $name: the last line" "$last" "$(last_line)"
  local kit_files=(korvane.exe korvane.com convert.bat)
  [ "$name" = convert.bat ] || kit_files+=("$name")
  check_listing "example $name: nothing written into the kit's folder" "$kit" "${kit_files[@]}"
  if [ "$failed" -ne "$failed_before" ]; then
    echo "  $name printed (exit code $status):"
    sed 's/^/    /' "$work/cmd.out" "$work/cmd.err"
  fi
  # The kit as unpacked for the next example, whatever this one left there.
  find "$kit" -mindepth 1 -maxdepth 1 ! -name korvane.exe ! -name korvane.com ! -name convert.bat -exec rm -rf {} +
}

# Each ".\" example NAME | STARTED IN | ARGUMENTS | OUTPUT FOLDER | LOG |
# LAST LINE" line of the manual is followed by the example between .EX and
# .EE, run as run_example says.
manual=$doc/korvane-windows.man
trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }
examples=0
marker=""
in_example=0
while IFS= read -r line; do
  if [ "$in_example" = 1 ]; then
    if [ "$line" != .EE ]; then
      # The roff escapes an example uses: \e a backslash, \& nothing, \- a
      # dash, \(aq a straight quote; and FOLDER, in italics, the kit's
      # folder, as Windows fills it in.
      line=${line//\\fIFOLDER\\fP/$kit_win}
      line=${line//\\e/\\}
      line=${line//\\(aq/\'}
      line=${line//\\&/}
      line=${line//\\-/-}
      [[ $line != *\\f* ]] || fail "example $name: a font change the test does not know: $line"
      printf '%s\r\n' "$line" >>"$kit/$name"
      continue
    fi
    in_example=0
    examples=$((examples + 1))
    run_example "$name" "$started_in" "$arguments" "$output" "$log" "$last"
  elif [[ $line == '.\" example '* ]]; then
    marker=${line#.\\\" example }
    IFS='|' read -r name started_in arguments output log last <<<"$marker"
    for field in name started_in arguments output log last; do
      printf -v "$field" '%s' "$(trim "${!field}")"
    done
  elif [ "$line" = .EX ]; then
    if [ -z "$marker" ]; then
      fail "an example of the manual has no example line before it, so it is not run"
      name=unnamed.bat started_in='C:\PID' arguments="" output="" log=- last=""
    fi
    marker=""
    # A fresh kit: the example may be convert.bat itself, as the manual shows it.
    cp "$doc/convert.bat" "$kit/convert.bat"
    [ "$name" = convert.bat ] || rm -f "$kit/$name"
    [ "$name" != convert.bat ] || : >"$kit/$name"
    in_example=1
  else
    marker=""
  fi
done <"$manual"
echo "ran $examples examples of the manual"
check_equal "every example of the manual was run" "$(grep -c '^\.EX$' "$manual")" "$examples"

# README.txt's examples are its lines indented by five blanks, one example
# for each group of them, typed in the kit's folder as it says; each converts
# C:\PID\cell 4 into C:\PID\cell 4 v1.1, with the messages in korvane.log
# there.
cp "$doc/convert.bat" "$kit/convert.bat"
readme_examples=0
group=""
while IFS= read -r line || [ -n "$group" ]; do
  line=${line%$'\r'}
  if [[ $line == "     "[^\ ]* ]]; then
    group+="${line#     }"$'\r\n'
    continue
  fi
  [ -n "$group" ] || continue
  readme_examples=$((readme_examples + 1))
  name=readme-$readme_examples.bat
  printf '@echo off\r\n%s' "$group" >"$kit/$name"
  group=""
  run_example "$name" "Korvane folder" "" 'C:\PID\cell 4 v1.1' 'C:\PID\cell 4 v1.1\korvane.log' ""
done <"$doc/README.txt"
echo "ran $readme_examples examples of README.txt"
if [ "$readme_examples" -ge 2 ]; then pass; else fail "README.txt shows $readme_examples examples, not convert.bat's and korvane's"; fi

win_finish
