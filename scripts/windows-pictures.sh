#!/usr/bin/env bash
# Takes the two pictures the Windows manual and the README show, with the
# x86_64 build (scripts/windows-build.sh) under wine on a virtual X server:
#   doc/message-box.png     korvane.exe's box, with its title bar, for the
#                           example it refuses, in C:\PID
#   doc/convert-window.png  convert.bat's window, with its title bar, for a
#                           copy of the examples folder, C:\PID\examples,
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
# No window manager runs here: wine draws the windows' frames and title
# bars itself, as Windows does, so that the pictures show the captions.
timeout 60 /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The kit where the manual has the ZIP unpacked; the examples in C:\PID, so
# that no picture names one ZIP's folder, and the message's path fits on
# its own line of the box.
version=$(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=korvane-$version-win64
kit=$WINEPREFIX/drive_c/$name
mkdir -p "$kit" "$WINEPREFIX/drive_c/PID"
cp "$build/korvane.exe" "$build/korvane.com" "$build/doc/convert.bat" "$kit/"
cp -r examples "$WINEPREFIX/drive_c/PID/"
cp examples/*.pid "$WINEPREFIX/drive_c/PID/"
mkdir -p "$WINEPREFIX/drive_c/PID/converted"
# Standard error leads nowhere a script reads, so the message is a box.
timeout 120 /usr/lib/wine/wine64 "C:\\$name\\korvane.exe" 'C:\PID|C:\PID\converted|4721' \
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
cmdcmdline="C:\\windows\\system32\\cmd.exe /c \"\"C:\\$name\\convert.bat\" C:\\PID\\examples\"" \
  timeout 120 /usr/lib/wine/wine64 start cmd /c "C:\\$name\\convert.bat" 'C:\PID\examples' &
window=""
for ((i = 0; i < 300; i++)); do
  window=$(xdotool search --name 'cmd.exe$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && [ -s "$WINEPREFIX/drive_c/PID/examples/converted/korvane.log" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "no convert.bat window came up"; exit 1; }
# The lines are shown once Korvane has ended, and a few programs more have
# run (reg, chcp): the picture is taken once none of them has run for two
# seconds, and the window drawn.
quiet=0
for ((i = 0; i < 120 && quiet < 4; i++)); do
  sleep 0.5
  if pgrep 'korvane.com|reg.exe|chcp.com' >/dev/null 2>&1; then quiet=0; else quiet=$((quiet + 1)); fi
done
sleep 2
# Of the windows by that name, the one on the screen, the largest.
WIDTH=0
for id in $(xdotool search --name 'cmd.exe$' 2>/dev/null); do
  geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
  (eval "$geometry"; [ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -gt 100 ]) && eval "$geometry"
done
[ "$WIDTH" -gt 100 ] || { echo "the convert.bat window is gone"; exit 1; }
import -window root -crop "${WIDTH}x$((HEIGHT / 3))+${X}+${Y}" +repage doc/convert-window.png
echo "doc/convert-window.png: the convert.bat window, ${WIDTH}x$((HEIGHT / 3))"
