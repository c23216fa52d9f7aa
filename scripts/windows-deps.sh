#!/usr/bin/env bash
# Installs, with apt-get, what building the Windows executables needs and,
# with --test, what running their tests under wine needs.
set -euo pipefail

missing=()
command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-i686)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64)
command -v cmake >/dev/null || missing+=(cmake)
command -v zip >/dev/null || missing+=(zip)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
# The manual goes into the package as HTML, rendered by mandoc.
command -v mandoc >/dev/null || missing+=(mandoc)
if [ "${1:-}" = "--test" ]; then
  [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
  [ -e /usr/lib/wine/wine ] || missing+=(wine32:i386)
  command -v xvfb-run >/dev/null || missing+=(xvfb)
  command -v xdotool >/dev/null || missing+=(xdotool)
  command -v import >/dev/null || missing+=(imagemagick)
  command -v unzip >/dev/null || missing+=(unzip)
  # The code-page tests make the Polish and Japanese locales wine takes its
  # ANSI code page from (localedef, from the locales' sources).
  [ -d /usr/share/i18n/locales ] && [ -f /usr/share/i18n/locales/ja_JP ] || missing+=(locales)
fi
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  $sudo dpkg --add-architecture i386
fi
# Quietly, as scripts/deps.sh: one line per step, apt-get's output in a log
# that is shown only when a step fails.
log=$(mktemp /tmp/korvane-deps.XXXXXX.log)
. "$(dirname "$0")/step.sh"
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
step "updating the package lists" apt update
step "installing ${missing[*]}" apt install -y "${missing[@]}"
rm -f "$log"
