#!/usr/bin/env bash
# An owner's edits during an in-place run under wine, where share modes
# bind every program of the same wine as they bind Windows programs:
#   InPlaceEditTest.sh ARCH EXE [APPENDER_EXE]
# (EXE is korvane.exe; korvane.com beside it is run.)
#  - a second Windows program (tests/windows/Appender.cpp) appends a line to
#    every file, pass after pass in name order, as cmd's ">>" does, while
#    the run converts them in place;
#  - then cmd itself does the same from a batch file.
# No edit is lost: each is refused to the writer (the file is in use) or
# kept in the file; a file the run did not convert has the reading message,
# and the run says nothing else. Each part prints one line of what the
# writer saw and what the run said. KORVANE_EDIT_FILES (default 400) sizes
# it. Exits 77 when wine cannot run ARCH here.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
export LC_ALL=C.UTF-8

win_start "$1" "$2"
com=${exe%.exe}.com
appender=${3:-$(dirname "$exe")/Appender.exe}
files=${KORVANE_EDIT_FILES:-400}

# make_folder DIR: DIR with $files version 1.0 files of two lines.
make_folder() {
  local i
  mkdir -p "$1"
  for ((i = 0; i < files; i++)); do
    printf 'axis1.speed=%d\r\naxis1.accel=%d\r\n' "$i" "$((i % 400))" >"$1/$(printf 'R%05d.pid' "$((10000 + i))")"
  done
}

# wait_for FILE PATTERN: waits until FILE holds PATTERN, two minutes at most.
wait_for() {
  local i
  for ((i = 0; i < 1200; i++)); do
    grep -aq "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# check_messages WHAT DIR: the last run ended with status 0 and gave only
# reading messages, each for a file of DIR; every other file of DIR is
# converted. Sets $reading to the number of reading messages.
check_messages() {
  local what=$1 dir=$2 name unconverted=0
  check_equal "$what: exit status" 0 "$status"
  reading=$(printf '%s' "$err" | grep -c "^Korvanex: error while reading input-file: $(winpath "$dir" | sed 's/\\/\\\\/g')\\\\R[0-9]*\.pid")
  check_equal "$what: nothing but reading messages" "$reading" "$(printf '%s' "$err" | grep -c .)"
  for name in "$dir"/*.pid; do
    grep -q "reading input-file: .*\\\\${name##*/}" <<<"$err" && continue
    grep -q '^Pid-Version: 1.1' "$name" || unconverted=$((unconverted + 1))
  done
  check_equal "$what: every file without a message converted" 0 "$unconverted"
}

# The appender, beside a run of the console companion.
dir=$work/appended
make_folder "$dir"
(exec timeout -k 10 600 "${wine_command[@]}" "$appender" "$(winpath "$dir")" "$(winpath "$work/stop-appender")") \
  >"$work/appender.out" 2>&1 &
appender_pid=$!
if wait_for "$work/appender.out" '^appending'; then
  companion "$(winpath "$dir")|$(winpath "$dir")|4721"
  touch "$work/stop-appender"
  wait "$appender_pid"
  appender_status=$?
  check_messages "beside the appender" "$dir"
  report=$(grep -a '^files ' "$work/appender.out" | tr -d '\r')
  echo "the appender: $report; the run: $reading reading messages"
  check_equal "the appender: no edit lost ($(grep -a 'R[0-9]*\.pid: ' "$work/appender.out" | head -n 5 | tr -d '\r' | tr '\n' ' '))" \
    0 "$appender_status"
  [[ $report == *" written 0 "* ]] && fail "the appender wrote nothing: $report"
else
  fail "the appender did not start: $(cat "$work/appender.out")"
fi

# cmd's own ">>", pass after pass until told to stop. Each refused edit is
# a line on cmd's standard error; each pass leaves a line in passes.txt.
dir=$work/typed
make_folder "$dir"
# (wine's cmd finds no files for a quoted pattern with a folder, and takes
# a redirection after a bracketed command for the console's: hence the cd
# and the redirection first.)
printf '%s\r\n' '@echo off' \
  'cd /d "%~1"' \
  ':pass' \
  '>>"%~2" echo pass' \
  'for %%F in (*.pid) do >>"%%F" echo typed=1' \
  'if not exist "%~3" goto pass' >"$work/append.bat"
(exec timeout -k 10 600 /usr/lib/wine/wine64 cmd /c "$(winpath "$work/append.bat")" "$(winpath "$dir")" \
  "$(winpath "$work/passes.txt")" "$(winpath "$work/stop-cmd")") >"$work/cmd.out" 2>"$work/cmd.err" &
cmd_pid=$!
if wait_for "$work/passes.txt" pass; then
  companion "$(winpath "$dir")|$(winpath "$dir")|4721"
  touch "$work/stop-cmd"
  wait "$cmd_pid"
  check_messages "beside cmd" "$dir"
  passes=$(grep -c pass "$work/passes.txt")
  # Anywhere in a line: a converted file may end without a line break
  # (its checksum line, after blank lines), and the edit then goes on it.
  kept=$(cat "$dir"/*.pid | grep -o 'typed=1' | wc -l)
  # One line a refusal ("Sharing violation." under wine), and a blank one.
  refused=$(grep -c '[^[:space:]]' "$work/cmd.err")
  echo "cmd: $passes passes, $((passes * files)) edits, $kept kept, $refused refused; the run: $reading reading messages"
  check_equal "cmd: every edit kept or refused" "$((passes * files))" "$((kept + refused))"
else
  fail "cmd's loop did not start: $(cat "$work/cmd.err")"
fi
win_finish
