#!/usr/bin/env bash
# Names as the technician types them, in the ANSI code page of the system
# they are typed on, under wine:
#   CodePageTest.sh ARCH EXE SOURCE_DIR
# wine takes its ANSI code page from the locale (LC_ALL): C.UTF-8 gives 1252,
# ja_JP.UTF-8 932 (double-byte: the second byte of a character may be that
# of "\" or "|"), pl_PL.UTF-8 1250. A locale the machine lacks is made into
# a folder of this test's own (localedef, LOCPATH), so that wine also reads
# the command line and the Linux names as UTF-8. One part per case; prints
# each failed check, ends with "N passed, M failed"; exits 77 when wine
# cannot run ARCH here.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
src=$3
export LC_ALL=C.UTF-8

win_start "$1" "$2"

use_expected_plain "$src"


# in_cp932 TEXT: TEXT as bytes of code page 932, as the program writes names.
in_cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# locale_here LOCALE: true where LOCALE can be used: the machine has it, or
# it is made into $work/locales (then read through LOCPATH, by glibc and
# wine alike).
locale_here() {
  [ "$(LC_ALL=$1 locale charmap 2>/dev/null)" = UTF-8 ] && return 0
  [ -d "$work/locales/$1" ] && return 0
  mkdir -p "$work/locales"
  command -v localedef >/dev/null && localedef -i "${1%%.*}" -f UTF-8 "$work/locales/$1" >/dev/null 2>&1
}

# in_locale LOCALE WHAT: true where LOCALE can be used; otherwise says WHAT
# is not run here, and why.
in_locale() {
  locale_here "$1" && return 0
  echo "not run here: $2: no locale $1 (apt-get install locales, or localedef and its sources)"
  return 1
}

# korvane_in LOCALE [DIR] ARGUMENT: runs the program under wine in LOCALE,
# started in the Linux folder DIR (default: $work).
korvane_in() {
  local locale=$1 dir=$work
  [ $# -eq 3 ] && dir=$2
  cd "$dir" || exit 1
  if [ -d "$work/locales/$locale" ]; then
    # (bash itself cannot take the locale before it sees LOCPATH, and says so)
    { LOCPATH=$work/locales LC_ALL=$locale korvane "${@: -1}"; } 2>/dev/null
  else
    LC_ALL=$locale korvane "${@: -1}"
  fi
  cd "$work" || exit 1
}

# check_key WHAT FILE KEY: FILE is the conversion of "x=1" under KEY.
printf 'x=1' >"$work/plain.pid"
check_key() {
  expect_plain "$3" "$work/plain.pid" "$work/key-expected"
  check_file "$1" "$work/key-expected" "$2"
}

# --- A bare drive letter (code page 1252) -------------------------------------
# "Q:" is the current folder of drive Q, here Q:\sub (wine starts the program
# in the Windows folder of its Linux one); "\" is the root of the current
# drive. Joined with a name, neither may turn into another folder: Q:\ for
# "Q:", a server "\\name" for "\".
drive=$work/drive
mkdir -p "$drive/sub"
printf 'x=1' >"$drive/root.pid"
printf 'x=1' >"$drive/sub/a.pid"
ln -s "$drive" "$WINEPREFIX/dosdevices/q:"
korvane_in C.UTF-8 "$drive/sub" 'Q:|Q:|4721'
check_run "bare drive: Q: is the current folder of Q"
check_key "bare drive: Q:a.pid converted" "$drive/sub/a.pid" a
check_equal "bare drive: Q:\\root.pid left alone" "x=1" "$(cat "$drive/root.pid")"
check_listing "bare drive: nothing else in Q:\\sub" "$drive/sub" a.pid
printf 'x=1' | tee "$drive/sub/a.pid" >"$drive/root.pid"
korvane_in C.UTF-8 "$drive/sub" '\|\|4721'
check_run "root of the current drive"
check_key "root of the current drive: \\root.pid converted" "$drive/root.pid" root
check_equal "root of the current drive: Q:\\sub\\a.pid left alone" "x=1" "$(cat "$drive/sub/a.pid")"
rm "$WINEPREFIX/dosdevices/q:"

# --- Letters outside the ANSI code page (1252, 1250) -----------------------------
# "Ł" is not in code page 1252, and a fullwidth "＼" or "｜" in none: each
# arrives as "?", so the folder named with it gets its opening message, never
# the folder of a look-alike ("Lodz", "c\d") or a "|" that splits the line.
lost=$work/lost
mkdir -p "$lost/Lodz" "$lost/Łodz" "$lost/c/d"
for dir in Lodz Łodz c/d; do printf 'x=1' >"$lost/$dir/a.pid"; done
korvane_in C.UTF-8 "$lost" 'Łodz|Łodz|4721'
check_run "Łodz in code page 1252" "Korvanex: error while opening input-directory: ?odz"
korvane_in C.UTF-8 "$lost" 'c＼d|c＼d|4721'
check_run "fullwidth backslash" "Korvanex: error while opening input-directory: c?d"
korvane_in C.UTF-8 "$lost" 'c\d｜c\d｜4721'
check_run "fullwidth bar" "Korvane: command line not correct"
for dir in Lodz Łodz c/d; do check_equal "look-alikes: $dir/a.pid left alone" "x=1" "$(cat "$lost/$dir/a.pid")"; done
# Where the code page has the letter, the name is the folder's own.
if in_locale pl_PL.UTF-8 "Łodz in code page 1250"; then
  for dir in Lodz Łodz; do printf 'x=1' >"$lost/$dir/a.pid"; done
  korvane_in pl_PL.UTF-8 "$lost" 'Łodz|Łodz|4721'
  check_run "Łodz in code page 1250"
  check_key "Łodz in code page 1250: Łodz\\a.pid converted" "$lost/Łodz/a.pid" a
  check_equal "Łodz in code page 1250: Lodz\\a.pid left alone" "x=1" "$(cat "$lost/Lodz/a.pid")"
fi

if in_locale ja_JP.UTF-8 "the cases of code page 932"; then
  # --- A name's second byte 0x5C (932) -----------------------------------------
  # 表 and ソ end in the byte of "\": the robot key is the whole name before
  # ".pid", and a folder ending in 表 is still that folder.
  cp932=$work/cp932
  mkdir -p "$cp932/in" "$cp932/out" "$cp932/表"
  printf 'x=1' >"$cp932/in/表1.pid"
  printf 'x=1' >"$cp932/in/ソ能.pid"
  printf 'x=1' >"$cp932/表/R1.pid"
  korvane_in ja_JP.UTF-8 "$cp932" 'in|out|4721'
  check_run "second byte 0x5C"
  check_key "second byte 0x5C: key of 表1.pid" "$cp932/out/表1.pid" "$(in_cp932 表1)"
  check_key "second byte 0x5C: key of ソ能.pid" "$cp932/out/ソ能.pid" "$(in_cp932 ソ能)"
  check_listing "second byte 0x5C: the outputs" "$cp932/out" 表1.pid ソ能.pid
  korvane_in ja_JP.UTF-8 "$cp932" '表|表|4721'
  check_run "folder ending in 表"
  check_key "folder ending in 表: 表\\R1.pid converted" "$cp932/表/R1.pid" R1

  # --- A folder's second byte 0x7C (932) ---------------------------------------
  # ポ is 0x83 0x7C: the command line is split at "|" characters only.
  mkdir -p "$cp932/ポンプ"
  printf 'x=1' >"$cp932/ポンプ/a.pid"
  korvane_in ja_JP.UTF-8 "$cp932" 'ポンプ|ポンプ|4721'
  check_run "second byte 0x7C"
  check_key "second byte 0x7C: ポンプ\\a.pid converted" "$cp932/ポンプ/a.pid" a

  # --- The path limit in characters (932) ---------------------------------------
  # An input path of under 260 characters is usable however many bytes it
  # takes in the code page: here about 170 characters, 290 bytes.
  deep=$work/deep/$(printf 'ア%.0s' {1..40})/$(printf 'ア%.0s' {1..40})/$(printf 'ア%.0s' {1..40})
  mkdir -p "$deep" "$work/deep-out"
  printf 'x=1' >"$deep/a.pid"
  win_deep=$(winpath "$deep")
  characters=$(printf '%s\\a.pid' "$win_deep" | wc -m)
  bytes=$(in_cp932 "$win_deep\\a.pid" | wc -c)
  check_equal "path limit: the path is short in characters, long in bytes" "yes" \
    "$([ "$characters" -lt 260 ] && [ "$bytes" -ge 260 ] && echo yes)"
  korvane_in ja_JP.UTF-8 "$win_deep|$(winpath "$work/deep-out")|4721"
  check_run "input path of $characters characters, $bytes bytes"
  check_key "input path of $characters characters: a.pid converted" "$work/deep-out/a.pid" a
fi

# --- A path given with "\\?\" (1252, 932) -----------------------------------------
# The prefix is the user's own; a letter lost right where it would make one
# is not: "\\Ł\Z:\..." must not reach the folder Z:\...
verbatim=$work/verbatim
mkdir -p "$verbatim/in" "$verbatim/out"
printf 'x=1' >"$verbatim/in/a.pid"
win_in='\\?\'$(winpath "$verbatim/in")
win_out='\\?\'$(winpath "$verbatim/out")
korvane_in C.UTF-8 "$win_in|$win_out|4721"
check_run "\\\\?\\ paths"
check_key "\\\\?\\ paths: a.pid converted" "$verbatim/out/a.pid" a
check_listing "\\\\?\\ paths: the outputs" "$verbatim/out" a.pid
if in_locale ja_JP.UTF-8 "a lost letter where the prefix \\\\?\\ would be"; then
  rm -f "$verbatim/out/a.pid"
  korvane_in ja_JP.UTF-8 "\\\\Ł\\$(winpath "$verbatim/in")|$win_out|4721"
  check_equal "a lost letter as the prefix: exit status" 0 "$status"
  check_equal "a lost letter as the prefix: the opening message" \
    "Korvanex: error while opening input-directory: \\\\*\\$(winpath "$verbatim/in")" "$(tr -d '\r' <"$work/run.err")"
  check_listing "a lost letter as the prefix: nothing converted" "$verbatim/out"
fi

win_finish
