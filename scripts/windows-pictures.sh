#!/usr/bin/env bash
# Takes the two pictures the Windows manual and the README show, with the
# x86_64 build (scripts/windows-build.sh) under wine on a virtual X server:
#   doc/message-box.png     korvane.exe's box for the example it refuses
#   doc/convert-window.png  convert.bat's window for the examples folder
#                           dropped onto it
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KORVANE_ON_XVFB:-}" ]; then
  bash scripts/windows-deps.sh --test
  KORVANE_ON_XVFB=1 exec timeout -k 10 300 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

build=build-windows-x86_64
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap 'timeout 60 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
# Where the manual has the ZIP unpacked.
version=$(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=korvane-$version-win32
kit=$WINEPREFIX/drive_c/$name
mkdir -p "$kit"
cp "$build/korvane.exe" "$build/korvane.com" "$build/doc/convert.bat" "$kit/"
cp -r examples "$kit/"
mkdir -p "$kit/converted"
# Standard error leads nowhere a script reads, so the message is a box.
timeout 120 /usr/lib/wine/wine64 "C:\\$name\\korvane.exe" "C:\\$name\\examples|C:\\$name\\converted|4721" \
  </dev/null >/dev/null 2>&1 &
box=""
for ((i = 0; i < 300; i++)); do
  box=$(xdotool search --name '^Korvane$' 2>/dev/null | head -n 1) || true
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || { echo "no message box came up"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$box")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage doc/message-box.png
xdotool key --window "$box" Return
wait
echo "doc/message-box.png: a message box, ${WIDTH}x${HEIGHT}"

# As Explorer starts it for a dropped folder (wine's cmd sets no
# %cmdcmdline% of its own), so that it waits for a key at the end.
cmdcmdline="C:\\windows\\system32\\cmd.exe /c \"\"C:\\$name\\convert.bat\" C:\\$name\\examples\"" \
  timeout 120 /usr/lib/wine/wine64 start cmd /c "C:\\$name\\convert.bat" "C:\\$name\\examples" &
window=""
for ((i = 0; i < 300; i++)); do
  window=$(xdotool search --name 'cmd.exe$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && [ -s "$kit/examples/converted/korvane.log" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "no convert.bat window came up"; exit 1; }
# The last line is written just after the log: wait for the prompt to be drawn.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x$((HEIGHT / 3))+${X}+${Y}" +repage doc/convert-window.png
echo "doc/convert-window.png: the convert.bat window, ${WIDTH}x$((HEIGHT / 3))"
