#!/usr/bin/env bash
# What a run may touch and show of the user's files, under wine:
#   PrivateOutputTest.sh ARCH EXE HOLDFILE_EXE FILEATTRIBUTES_EXE PEEKTEMPORARY_EXE
# One part each: a user's files named as a run's temporary files stay; a
# protected input's output is closed to others while it is written; an
# output another program holds open gets the output-file message. Prints
# each failed check, ends with "N passed, M failed"; exits 77 when wine
# cannot run ARCH here.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
holdfile=$3
fileattributes=$4
peek=$5

win_start "$1" "$2"

# check_mode WHAT PATH MASK: PATH gives none of the permission bits MASK.
check_mode() {
  local mode
  mode=$(stat -c '%a' "$2")
  if [ $((8#$mode & $3)) -eq 0 ]; then pass; else fail "$1: mode $mode of $2 gives bits of $(printf '%o' "$3")"; fi
}

# --- A user's files named as temporary files --------------------------------
# Nothing but an ended run's record proves a file that run's leftover: a
# user's hidden "~name" files (the short temporary form) and a file of the
# usual form stay, bytes and all.
in=$work/names-in
out=$work/names-out
mkdir -p "$in" "$out"
printf 'x=1' >"$in/R1.pid"
user_files=("~notes" "~A1" "~backup" ".korvane-Mine01.tmp")
for name in "${user_files[@]}"; do
  printf 'mine: %s' "$name" >"$out/$name"
  bash "$windows_dir/wine-run.sh" "$arch" "$fileattributes" set "$(winpath "$out/$name")" 0x22 0
done
korvane "$(winpath "$in")|$(winpath "$out")|4721"
check_run "a run beside a user's files of the temporary forms"
check_listing "a user's files of the temporary forms stay" "$out" R1.pid "${user_files[@]}"
for name in "${user_files[@]}"; do
  [ -f "$out/$name" ] && check_equal "$name keeps its bytes" "mine: $name" "$(cat "$out/$name")"
done

# --- A protected input's output, while it is written -------------------------
# The input is its owner's alone (0600: for wine, a DACL of the owner
# alone). Another program that looks for the temporary output while it is
# written must find it closed: no entry for Everyone, and no open for
# reading (a handle opened then would read the secret after the run).
dir=$work/secret
mkdir -p "$dir"
{
  printf 'password=hunter2\r\n'
  # Enough lines that the output is written for a while.
  for ((i = 0; i < 400000; i++)); do printf 'axis%d.speed=1200\r\n' "$i"; done
} >"$dir/S1.pid"
chmod 600 "$dir/S1.pid"
rm -f "$work/peek.in"
mkfifo "$work/peek.in"
timeout -k 10 "$KORVANE_WINE_TIMEOUT" "${wine_command[@]}" "$peek" "$(winpath "$dir")" 60 <"$work/peek.in" \
  >"$work/peek.out" 2>"$work/peek.err" &
peek_pid=$!
exec 7>"$work/peek.in"
korvane "$(winpath "$dir")|$(winpath "$dir")|4721"
exec 7>&-
wait "$peek_pid"
peeked=$(tr -d '\r' <"$work/peek.out")
check_run "a protected input converted in place"
check_equal "a protected input's temporary output, as another program finds it" \
  "everyone: no|open: refused (error 32)" "$(grep -v '^read:' <<<"$peeked" | paste -sd'|')"
check_equal "what a handle opened meanwhile reads after the run" "" "$(grep '^read:' <<<"$peeked")"
[ -s "$work/peek.err" ] && fail "PeekTemporary: $(cat "$work/peek.err")"
# wine keeps a DACL as permission bits: none for others. (It cannot keep
# 0600: an entry for the owner gives the group the same bits.)
check_mode "a protected input's output" "$dir/S1.pid" 007
head -c 18 "$dir/S1.pid" | grep -q 'Robot-Key: S1' || fail "the protected input was not converted"

# --- An output another program holds --------------------------------------
# A viewer holds the old output open, sharing reading, writing and
# deleting: it stays as it was, and the message is the output-file one
# (the writing message would send the user to free disk space).
in=$work/held-in
out=$work/held-out
mkdir -p "$in" "$out"
printf 'x=1' >"$in/R1.pid"
printf 'old' >"$out/R1.pid"
rm -f "$work/hold.in"
mkfifo "$work/hold.in"
bash "$windows_dir/wine-run.sh" "$arch" "$holdfile" "$(winpath "$out/R1.pid")" 120 shared <"$work/hold.in" \
  >"$work/hold.out" 2>&1 &
hold_pid=$!
exec 8>"$work/hold.in"
for ((i = 0; i < 1200; i++)); do
  grep -q holding "$work/hold.out" && break
  sleep 0.1
done
korvane "$(winpath "$in")|$(winpath "$out")|4721"
exec 8>&-
wait "$hold_pid"
check_run "an output a viewer holds" "Korvanex: error while opening output-file: $(winpath "$out")\\R1.pid"
check_equal "an output a viewer holds stays as it was" "old" "$(cat "$out/R1.pid")"
check_listing "an output a viewer holds: nothing of the run's left" "$out" R1.pid

win_finish
