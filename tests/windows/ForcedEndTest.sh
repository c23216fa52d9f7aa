#!/usr/bin/env bash
# In-place runs of the console companion ended at random moments under wine:
#   ForcedEndTest.sh ARCH EXE [FILEATTRIBUTES_EXE [HOLDFILE_EXE]]
# (EXE is korvane.exe; korvane.com beside it is run.)
#  - Ctrl+C (typed in a terminal, and sent as SIGINT, which wine turns into
#    the console's CTRL_C_EVENT) and a kill (SIGKILL: no code of the program
#    runs, as with the task manager) at random moments of converting a few
#    thousand files in place, many times: every name holds its old bytes or
#    its converted ones, never nothing and nothing else;
#  - after Ctrl+C: one line says the run stopped, no temporary file is left;
#  - after a kill: what was left is hidden and named as the program names
#    its temporary files and its record of them, and the next run removes
#    it and converts the rest;
#  - a run never removes another running run's temporary files (two runs
#    into one folder at once), nor a leftover another program holds open.
# KORVANE_FORCED_END_FILES (default 2000) and KORVANE_FORCED_END_TRIALS
# (default 12: half kills, half Ctrl+C) size it. Exits 77 when wine cannot run
# ARCH here.
set -uo pipefail
source "$(dirname "$0")/test-lib.sh"
export LC_ALL=C.UTF-8

win_start "$1" "$2"
com=${exe%.exe}.com
fileattributes=${3:-$(dirname "$exe")/FileAttributes.exe}
holdfile=${4:-$(dirname "$exe")/HoldFile.exe}
files=${KORVANE_FORCED_END_FILES:-2000}
trials=${KORVANE_FORCED_END_TRIALS:-12}
stopped_line="Korvane: run stopped; every file is converted or as it was"

# The inputs: version 1.0 files of a few lines, every 97th with a large
# block of parameters (so that some ends land in the middle of writing one),
# and every 41st of version 2.0, which each run refuses with a message.
original=$work/original
mkdir -p "$original"
for ((i = 0; i < 4000; i++)); do printf 'block.p%d=%d\r\n' "$i" "$((i * 7919 % 100003))"; done >"$work/block"
refused=()
for ((i = 0; i < files; i++)); do
  name=$(printf 'R%05d.pid' "$((10000 + i))")
  if [ $((i % 41)) -eq 7 ]; then
    printf 'Pid-Version: 2.0\r\nx=%d\r\n' "$i" >"$original/$name"
    refused+=("$name")
    continue
  fi
  printf 'axis1.speed=%d\r\naxis1.accel=%d\r\ngripper.force=%d\r\n' "$i" "$((i % 400))" "$((i % 97))" >"$original/$name"
  [ $((i % 97)) -ne 0 ] || cat "$work/block" >>"$original/$name"
done
convertible=$((files - ${#refused[@]}))

# refusals DIR: the messages of a whole run on DIR, one a line.
refusals() {
  local name
  for name in "${refused[@]}"; do printf "Korvane: don't know how to convert %s\\%s\n" "$(winpath "$1")" "$name"; done
}

# start_companion DIR: starts an in-place run of korvane.com on DIR in the
# background, its standard error in $work/run.err; $runner is the process
# that waits for it, $windows_pid the Linux process of the program itself.
start_companion() {
  local dir=$1 i
  (exec timeout -k 10 "$KORVANE_WINE_TIMEOUT" "${wine_command[@]}" "$com" "$(winpath "$dir")|$(winpath "$dir")|4721" \
    </dev/null >"$work/run.out" 2>"$work/run.err") &
  runner=$!
  windows_pid=""
  for ((i = 0; i < 200; i++)); do
    windows_pid=$(pgrep -P "$runner" | head -n 1)
    [ -n "$windows_pid" ] && return 0
    sleep 0.05
  done
  fail "korvane.com did not start"
}

# start_in_terminal DIR: the same, in a terminal, as typed at a prompt; fd 8
# types into it, and what it shows goes to $work/screen.txt.
start_in_terminal() {
  local dir=$1
  rm -f "$work/keys"
  mkfifo "$work/keys"
  # A wide terminal, so that no message is broken over two lines.
  (exec timeout -k 10 "$KORVANE_WINE_TIMEOUT" script -qfec \
    "stty cols 500; exec $(printf '%q ' "${wine_command[@]}" "$com" "$(winpath "$dir")|$(winpath "$dir")|4721")" /dev/null \
    <"$work/keys" >"$work/screen.txt" 2>&1) &
  runner=$!
  exec 8>"$work/keys"
  # The pause is counted from the program's start, as for start_companion:
  # wine names the process after the program once it has loaded it.
  local i
  for ((i = 0; i < 200; i++)); do
    pgrep -x korvane.com >/dev/null && return 0
    sleep 0.05
  done
  fail "korvane.com did not start in the terminal"
}

# converted_run WHAT DIR: a whole in-place run on DIR converts every file,
# quietly, and leaves nothing else.
converted_run() {
  start_companion "$2"
  { wait "$runner"; } 2>/dev/null
  status=$?
  check_equal "$1: exit status" 0 "$status"
  check_equal "$1: messages" "$(refusals "$2")" "$(tr -d '\r' <"$work/run.err")"
  check_equal "$1: names missing or left" "" "$(comm -3 <(ls "$original") <(ls -A "$2" | LC_ALL=C sort))"
  check_equal "$1: files not converted" 0 "$(sums_of "$2" | awk 'NR == FNR { want[$2] = $1; next }
    $2 in want && want[$2] != $1 { wrong++ } END { print wrong + 0 }' "$work/expected.sums" -)"
}

# sums_of DIR: "SUM NAME" for every name of an input in DIR, one a line.
sums_of() { (cd "$1" && ls | grep '^R[0-9]*\.pid$' | xargs -r md5sum | sed 's/  / /'); }

# The converted files, from a whole run into a new folder; how long a whole
# in-place run takes sets the moments at which the runs below are ended.
expected=$work/expected
mkdir -p "$expected"
companion "$(winpath "$original")|$(winpath "$expected")|4721"
mapfile -t whole_messages < <(refusals "$original")
check_run "converting into a new folder" "${whole_messages[@]}"
sums_of "$original" >"$work/original.sums"
sums_of "$expected" >"$work/expected.sums"
# The second of two runs, the first warming wine and the cache up.
for round in 1 2; do
  rm -rf "$work/place" && cp -r "$original" "$work/place"
  started=$(date +%s%N)
  converted_run "a whole in-place run" "$work/place"
  whole_ms=$((($(date +%s%N) - started) / 1000000))
done
echo "a whole in-place run of $files files: $whole_ms ms"

# check_every_name WHAT DIR: each input's name in DIR holds its old bytes or
# its converted ones; no other .pid name is there. Sets $converted and
# $last_converted (the last name, in name order, holding converted bytes).
check_every_name() {
  local what=$1 dir=$2 counts
  # Per input: converted, old bytes, other bytes or missing.
  counts=$(sums_of "$dir" | awk '
    FILENAME == ARGV[1] { new[$2] = $1; next }
    FILENAME == ARGV[2] { old[$2] = $1; next }
    { seen[$2] = 1; if ($1 == new[$2]) { converted++; if ($2 > last) last = $2 } else if ($1 != old[$2]) { wrong++; bad = bad " " $2 } }
    END { for (name in old) if (!(name in seen)) { missing++; bad = bad " " name "(missing)" }
          printf "%d %d %d %s%s\n", converted, missing, wrong, (last == "" ? "-" : last), bad }' \
    "$work/expected.sums" "$work/original.sums" -)
  read -r converted missing wrong last_converted bad <<<"$counts"
  check_equal "$what: names holding nothing" 0 "$missing"
  check_equal "$what: names holding neither the old nor the new bytes" 0 "$wrong"
  [ -z "$bad" ] || echo "  $(cut -c1-300 <<<"$bad")"
  check_equal "$what: other .pid names" "" "$(cd "$dir" && ls -A | grep -i '\.pid$' | grep -v '^R[0-9]*\.pid$')"
}

# leftovers DIR: the names in DIR other than the inputs'.
leftovers() { (cd "$1" && ls -A | grep -v '^R[0-9]*\.pid$'); }

# leftovers_at_end DIR: the names in DIR other than the inputs' once the
# ended program's files are let go of. A stop removes its temporary files
# while it still holds them, and they go as its handles close; under wine
# that happens as the wine server tears the process down, which may come a
# moment after the process was seen to end (the more files it held, the
# later). Waits for none to be left, ten seconds at most.
leftovers_at_end() {
  local i left
  for ((i = 0; i < 200; i++)); do
    left=$(leftovers "$1")
    [ -z "$left" ] && break
    sleep 0.05
  done
  printf '%s' "$left"
}

# check_stop_messages WHAT DIR MESSAGES: after a Ctrl+C, MESSAGES (one a
# line) are refusals in name order, each once, among them every file
# refused before the last one converted, then the line saying the run
# stopped. A file still being read when the stop came has no message yet,
# while files after it, read on other threads, may: those follow a gap.
check_stop_messages() {
  local what=$1 all due=0 name shown
  all=$(refusals "$2")
  for name in "${refused[@]}"; do [[ $name < $last_converted ]] && due=$((due + 1)); done
  [ "$last_converted" != - ] || due=0
  shown=$(sed '$d' <<<"$3")
  check_equal "$what: the last line" "$stopped_line" "$(tail -n 1 <<<"$3")"
  check_equal "$what: every refusal before $last_converted, the last converted, in order" \
    "$(head -n "$due" <<<"$all")" "$(head -n "$due" <<<"$shown")"
  if [ -n "$shown" ] && ! awk 'NR == FNR { all[++n] = $0; next }
      { found = 0; while (i < n) if (all[++i] == $0) { found = 1; break }; if (!found) exit 1 }' \
      <(printf '%s\n' "$all") <(printf '%s\n' "$shown"); then
    fail "$what: a line shown is no refusal, or out of name order, or shown twice"
  else
    pass
  fi
}

dir=$work/in-place
killed_with_leftovers=0
for ((trial = 0; trial < trials; trial++)); do
  # Ctrl+C typed in a terminal, a kill, Ctrl+C as a signal, a hang-up of
  # the terminal (as closing it does), ...
  case $((trial % 4)) in
    0) how="Ctrl+C typed" ;;
    1) how="kill" ;;
    2) how="Ctrl+C" ;;
    3) how="hang-up" ;;
  esac
  # A moment from the program's start to the end of a whole run.
  delay_ms=$((RANDOM * 32768 + RANDOM))
  delay_ms=$((delay_ms % (whole_ms + 1)))
  what="trial $((trial + 1)) ($how after $delay_ms ms)"
  rm -rf "$dir" && cp -r "$original" "$dir"
  pause="$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  if [ "$how" = "Ctrl+C typed" ]; then
    start_in_terminal "$dir"
    sleep "$pause"
    # In a subshell: a run that has already ended closed the terminal, and
    # the write's SIGPIPE must end only the subshell.
    (printf '\003' >&8) 2>/dev/null
    exec 8>&-
    { wait "$runner"; } 2>/dev/null
    # What the terminal showed but the echoed ^C and its controls.
    messages=$(sed 's/\^C//g; s/\x1b\[[?0-9;]*[a-zA-Z]//g' "$work/screen.txt" | tr -d '\r' | sed '/^$/d')
  elif [ "$how" = "hang-up" ]; then
    start_in_terminal "$dir"
    sleep "$pause"
    # The terminal goes away under the program: its process group gets
    # SIGHUP.
    terminal=$(pgrep -P "$runner" -x script)
    program=$(pgrep -P "$terminal" | head -n 1)
    kill -KILL "$terminal" 2>/dev/null
    exec 8>&-
    { wait "$runner"; } 2>/dev/null
    for ((i = 0; i < 1200; i++)); do
      kill -0 "$program" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$program" 2>/dev/null; then
      fail "$what: the program went on for a minute after its terminal was gone"
      kill -KILL "$program"
    fi
  else
    start_companion "$dir"
    sleep "$pause"
    if [ "$how" = "Ctrl+C" ]; then kill -INT "$windows_pid" 2>/dev/null; else kill -KILL "$windows_pid" 2>/dev/null; fi
    { wait "$runner"; } 2>/dev/null
    messages=$(tr -d '\r' <"$work/run.err")
  fi
  check_every_name "$what" "$dir"
  if [[ $how == Ctrl+C* ]]; then
    # Ended before the event came, the run converted everything; an event
    # that came before the program could take it (wine was still starting
    # it: the handler is set before any file is touched) ends it before it
    # did anything, quietly.
    if [ "$converted" -eq "$convertible" ] && [ "$messages" = "$(refusals "$dir")" ]; then
      echo "$what: the run had ended before"
    elif [ "$converted" -eq 0 ] && [ -z "$messages" ] && [ -z "$(leftovers "$dir")" ]; then
      echo "$what: the program had not started yet"
    else
      check_stop_messages "$what" "$dir" "$messages"
    fi
    check_equal "$what: files left" "" "$(leftovers_at_end "$dir")"
  else
    left=$(leftovers "$dir")
    if [ -n "$left" ]; then
      killed_with_leftovers=$((killed_with_leftovers + 1))
      check_equal "$what: leftovers named as temporary files" "" "$(grep -v '^\.korvane-[A-Za-z0-9]\{6\}\.\(tmp\|names\)$' <<<"$left")"
    fi
    # The next run removes what the killed one left and converts the rest.
    converted_run "$what, then a whole run" "$dir"
  fi
  echo "$what: $converted of $convertible converted, ${#refused[@]} refused"
done
[ "$killed_with_leftovers" -gt 0 ] || echo "no kill left a temporary file; their removal was not seen"

# --- What a kill leaves is hidden -------------------------------------------
# A kill while the first large file is being written leaves its temporary
# file, not yet finished: hidden (wine keeps the hidden attribute; the
# temporary one it does not store).
# On a busy machine the kill may come too late, once the file is in place:
# then it is tried again, three times at most.
for attempt in 1 2 3; do
  rm -rf "$dir" && mkdir -p "$dir"
  for ((i = 0; i < 3000; i++)); do cat "$work/block"; done >"$dir/R1.pid"
  start_companion "$dir"
  for ((i = 0; i < 600; i++)); do
    [ -n "$(leftovers "$dir" | grep '\.tmp$')" ] && break
    sleep 0.05
  done
  kill -KILL "$windows_pid" 2>/dev/null
  { wait "$runner"; } 2>/dev/null
  left=$(leftovers "$dir" | grep '\.tmp$' | head -n 1)
  [ -z "$left" ] || break
  echo "a kill while a large file was written, attempt $attempt: it left no temporary file"
done
if [ -z "$left" ]; then
  fail "a kill while a large file was written left no temporary file to look at"
else
  attributes=$(bash "$windows_dir/wine-run.sh" "$arch" "$fileattributes" get "$(winpath "$dir/$left")" | tr -d '\r' |
    cut -d' ' -f1)
  check_equal "a killed run's temporary file is hidden" 2 "$(((attributes & 2)))"
fi

# --- Leftovers another program holds, and two runs at once -------------------
# A leftover its run's record names, which another program holds open, is
# not removed (nor is the program's run disturbed), and its record stays;
# once it is let go of, the next run removes both.
rm -rf "$dir" && cp -r "$original" "$dir"
held_leftover=$dir/.korvane-Held01.tmp
printf 'half a file' >"$held_leftover"
printf 'korvane run record\n.korvane-Held01.tmp\n' >"$dir/.korvane-Held01.names"
mkfifo "$work/hold.in"
bash "$windows_dir/wine-run.sh" "$arch" "$holdfile" "$(winpath "$held_leftover")" 120 <"$work/hold.in" \
  >"$work/hold.out" 2>&1 &
holder=$!
exec 7>"$work/hold.in"
for ((i = 0; i < 300; i++)); do
  grep -q '^holding' "$work/hold.out" 2>/dev/null && break
  sleep 0.1
done
start_companion "$dir"
{ wait "$runner"; } 2>/dev/null
check_equal "a run beside a held leftover: messages" "$(refusals "$dir")" "$(tr -d '\r' <"$work/run.err")"
[ -f "$held_leftover" ] && pass || fail "a leftover another program holds open was removed"
[ -f "$dir/.korvane-Held01.names" ] && pass || fail "the record of a leftover another program holds was removed"
exec 7>&-
wait "$holder"
converted_run "the run after the leftover was let go of" "$dir"

# Two runs into one folder at once, on files of other names: neither removes
# the other's temporary files, so neither fails, and every file is converted.
others=$work/others
mkdir -p "$others"
for name in $(ls "$expected" | head -n 200); do cp "$original/$name" "$others/S${name#R}"; done
rm -rf "$dir" && cp -r "$original" "$dir"
start_companion "$dir"
first=$runner
for ((i = 0; i < 600; i++)); do
  [ -n "$(leftovers "$dir")" ] && break
  sleep 0.02
done
(exec timeout -k 10 "$KORVANE_WINE_TIMEOUT" "${wine_command[@]}" "$com" "$(winpath "$others")|$(winpath "$dir")|4721" \
  </dev/null >"$work/second.out" 2>"$work/second.err")
second_status=$?
{ wait "$first"; } 2>/dev/null
check_equal "two runs at once: the first's messages" "$(refusals "$dir")" "$(tr -d '\r' <"$work/run.err")"
check_equal "two runs at once: the second's messages" "" "$(cat "$work/second.err")"
check_equal "two runs at once: the second's exit status" 0 "$second_status"
check_equal "two runs at once: the first run's files converted" "$(cut -d' ' -f1 "$work/expected.sums" | sort)" \
  "$(sums_of "$dir" | grep -vFf <(printf ' %s\n' "${refused[@]}") | cut -d' ' -f1 | sort)"
check_equal "two runs at once: the second run's outputs" 200 "$(ls "$dir" | grep -c '^S')"
check_equal "two runs at once: files left" "" "$(cd "$dir" && ls -A | grep -v '^[RS][0-9]*\.pid$')"

win_finish
