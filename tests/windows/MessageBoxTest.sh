#!/usr/bin/env bash
# Messages in real boxes: MessageBoxTest.sh ARCH EXE OUTDIR [BOXTEXT_EXE]
# On a virtual X server, with standard error /dev/null (wine shows it to the
# program as a character device, as it would a console), a run with two files
# it must refuse shows a box captioned "Korvane" with the first message and
# waits; Enter dismisses it, the second box follows, and when that one is
# dismissed the run ends with status 0 and the other files converted.
# Screenshots of the first box go into OUTDIR (message-box.png, cropped to the
# box, and screen.png). Exits 77 when a tool is missing or wine cannot run ARCH.
set -uo pipefail
if [ -z "${KORVANE_ON_XVFB:-}" ]; then
  for tool in xvfb-run:xvfb xdotool:xdotool import:imagemagick; do
    command -v "${tool%%:*}" >/dev/null || { echo "skipped: ${tool%%:*} is missing (apt-get install ${tool#*:})"; exit 77; }
  done
  KORVANE_ON_XVFB=1 exec timeout -k 10 300 xvfb-run -a bash "$0" "$@"
fi

source "$(dirname "$0")/test-lib.sh"
shots=$3
boxtext=${4:-$(dirname "$2")/BoxText.exe}
win_start "$1" "$2"
mkdir -p "$shots"

in=$work/in
out=$work/out
mkdir -p "$in" "$out"
cp "$windows_dir"/../../examples/*.pid "$in/"
printf 'Pid-Version:\n' >"$in/R1002b.pid"
win_in=$(winpath "$in")
write_expected_examples "$work/expected"

# next_box PREVIOUS: waits up to 60 s for a window named Korvane other than
# PREVIOUS while the run goes on; sets $box (empty when none came).
next_box() {
  local i id
  box=""
  for ((i = 0; i < 300; i++)); do
    for id in $(xdotool search --name '^Korvane$' 2>/dev/null); do
      [ "$id" != "$1" ] && { box=$id; return 0; }
    done
    kill -0 "$run" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# check_box_says WHAT MESSAGE: the box on the screen shows MESSAGE and an OK
# button, as the box's own controls tell (in no set order).
check_box_says() {
  local text
  text=$(bash "$windows_dir/wine-run.sh" "$arch" "$boxtext" Korvane 2>/dev/null | tr -d '\r' | LC_ALL=C sort)
  check_equal "$1" "$(printf '%s\n%s\n' "$2" OK | LC_ALL=C sort)" "$text"
}

# Standard error is /dev/null: no file, no pipe, so the program shows boxes.
started=$SECONDS
bash "$windows_dir/wine-run.sh" "$arch" "$exe" "$win_in|$(winpath "$out")|4721" </dev/null >/dev/null 2>/dev/null &
run=$!

if next_box ""; then
  pass
  echo "first box after $((SECONDS - started)) s"
  check_box_says "first box" "Korvane: unknown Pid-Version $win_in\\R1002b.pid"
  import -window root "$shots/screen.png"
  eval "$(xdotool getwindowgeometry --shell "$box")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/message-box.png"
  [ -s "$shots/message-box.png" ] && pass || fail "no screenshot of the box in $shots/message-box.png"
  kill -0 "$run" 2>/dev/null && pass || fail "the run ended while its box was open"
  first=$box
  xdotool key --window "$first" Return 2>/dev/null
  if next_box "$first"; then
    pass
    check_box_says "second box" "Korvane: don't know how to convert $win_in\\R1004.pid"
    xdotool key --window "$box" Return 2>/dev/null
  else
    fail "no second box after the first was dismissed"
  fi
else
  fail "no box named Korvane came up"
fi

# The run ends on its own once the boxes are gone.
for ((i = 0; i < 300; i++)); do
  kill -0 "$run" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$run" 2>/dev/null; then
  fail "the run did not end after its boxes were dismissed"
  kill -- "$run" 2>/dev/null
fi
wait "$run"
check_equal "exit status" 0 "$?"
for name in "${converted_examples[@]}"; do check_file "converted despite the boxes" "$work/expected/$name" "$out/$name"; done
check_listing "converted despite the boxes" "$out" "${converted_examples[@]}"

win_finish
