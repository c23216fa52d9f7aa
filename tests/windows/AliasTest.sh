#!/usr/bin/env bash
# Which name an output takes, under wine, whose folders take names in any
# letter case and by their 8.3 short names, as Windows' do:
#   AliasTest.sh ARCH EXE SOURCE_DIR SHORTNAME_EXE
# Each output takes its input's own name and no other: a file of the output
# folder that an input's name reaches through another of its names stays as
# it was, and the second of two inputs the folder takes for one name gets
# the output-file message. Prints each failed check, ends with
# "N passed, M failed"; exits 77 when wine cannot run ARCH here.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
src=$3
shortname=$4
export LC_ALL=C.UTF-8

win_start "$1" "$2"

use_expected_plain "$src"

# Each row: a fresh input and output folder, the files put in them, one
# run, then the messages and what each output folder file holds.
in=$work/in
out=$work/out
fresh() {
  rm -rf "$in" "$out" "$work/expected"
  mkdir -p "$in" "$out" "$work/expected"
  win_in=$(winpath "$in")
  win_out=$(winpath "$out")
}

# --- An 8.3 short name reaches another robot's file -------------------------
# A controller's FAT card names its file by the short name the output folder
# gives RobotParameters.pid: that file is not the card file's output.
fresh
printf 'owner=another robot\n' >"$out/RobotParameters.pid"
alias=$(bash "$windows_dir/wine-run.sh" "$arch" "$shortname" "$win_out\\RobotParameters.pid" | tr -d '\r')
if [ -z "$alias" ] || [ "$alias" = RobotParameters.pid ]; then
  fail "8.3 alias: no short name for RobotParameters.pid here (got '$alias')"
else
  printf 'owner=card\n' >"$in/$alias"
  korvane "$win_in|$win_out|4721"
  check_run "8.3 alias" "Korvanex: error while opening output-file: $win_out\\$alias"
  check_equal "8.3 alias: the other robot's file" "owner=another robot" "$(cat "$out/RobotParameters.pid")"
  check_listing "8.3 alias" "$out" RobotParameters.pid
fi

# --- Names that differ in letter case alone ---------------------------------
# From a folder that keeps them apart (a Linux disk's) into one that takes
# them for one: the first keeps its output, the second gets the message; a
# file of the output folder under the name in another case stays.
fresh
printf 'owner=R1\n' >"$in/R1.pid"
printf 'owner=r1\n' >"$in/r1.pid"
printf 'owner=Old\n' >"$in/Old.pid"
printf 'owner=the folder\n' >"$out/old.pid"
expect_plain R1 "$in/R1.pid" "$work/expected/R1.pid"
korvane "$win_in|$win_out|4721"
check_run "letter case" \
  "Korvanex: error while opening output-file: $win_out\\Old.pid" \
  "Korvanex: error while opening output-file: $win_out\\r1.pid"
check_file "letter case: R1.pid" "$work/expected/R1.pid" "$out/R1.pid"
check_equal "letter case: the folder's old.pid" "owner=the folder" "$(cat "$out/old.pid")"
check_listing "letter case" "$out" R1.pid old.pid

# In place, each file is its own output, whatever the other names.
fresh
printf 'owner=R1\n' >"$in/R1.pid"
printf 'owner=R2\n' >"$in/R2.pid"
expect_plain R1 "$in/R1.pid" "$work/expected/R1.pid"
expect_plain R2 "$in/R2.pid" "$work/expected/R2.pid"
korvane "$win_in|$win_in|4721"
check_run "in place"
check_file "in place: R1.pid" "$work/expected/R1.pid" "$in/R1.pid"
check_file "in place: R2.pid" "$work/expected/R2.pid" "$in/R2.pid"

win_finish
