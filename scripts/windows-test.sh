#!/usr/bin/env bash
# Builds both Windows executables and runs their tests under wine: the
# portable unit tests, end to end, against the Linux build on one corpus, and
# a real message box. The tests run on one virtual X server, with one wine
# prefix whose own processes (services, desktop) are started once, with
# standard error of their own, and kept running (keep_wine_services): they
# then have the display a message box needs, and no test's log gets their
# output. A test that cannot run here skips with a message.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KORVANE_ON_XVFB:-}" ]; then
  bash scripts/windows-deps.sh --test
  # The Linux build is the reference the Windows outputs are compared with.
  bash scripts/deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$(nproc)" --target korvane
  bash scripts/windows-build.sh
  KORVANE_ON_XVFB=1 exec timeout -k 10 3600 xvfb-run -a bash "$0" "$@"
fi

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
source tests/windows/wine-services.sh
services_log=$(mktemp /tmp/korvane-wine-services.XXXXXX.log)
trap 'stop_wine_services; rm -rf "$WINEPREFIX" "$services_log"' EXIT
start=$(date +%s)
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || echo "wineboot did not finish; the tests will say why"
if [ -x /usr/lib/wine/wine64 ]; then keep_wine_services "$services_log"; fi
echo "wine prefix ready in $(($(date +%s) - start)) s"

bash tests/windows/PackageTest.sh build-windows-i686 build-windows-x86_64
for arch in x86_64 i686; do
  # A build that wine cannot run here is skipped; say why once.
  status=0
  # The console companion: korvane.exe would answer in a box, on this display.
  reason=$(bash tests/windows/wine-run.sh "$arch" "build-windows-$arch/korvane.com" --version 2>/dev/null) || status=$?
  if [ "$status" -eq 77 ]; then
    echo "windows-$arch: its tests do not run here: $reason"
  else
    echo "windows-$arch: its tests run under wine"
  fi
  ctest --preset "windows-$arch" -j1
done
