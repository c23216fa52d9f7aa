#!/usr/bin/env bash
# Builds both Windows executables and runs their tests under wine: the
# portable unit tests, end to end, against the Linux build on one corpus, and
# a real message box. The tests run on one virtual X server, with one wine
# prefix whose own processes (services, desktop) are started once, with
# standard error of their own, and kept running (keep_wine_services): they
# then have the display a message box needs, and no test's log gets their
# output. A test that cannot run here skips with a message.
#
# Quietly, as scripts/test.sh: one line per step, then each suite's summary
# and each skipped test with its reason; a suite of which no test could run
# here says "not run here" and why. The whole output goes to a log, which
# is printed when a step or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KORVANE_ON_XVFB:-}" ]; then
  bash scripts/windows-deps.sh --test
  # The Linux build is the reference the Windows outputs are compared with.
  bash scripts/deps.sh
  log=$(mktemp /tmp/korvane-windows-test.XXXXXX.log)
  . scripts/step.sh
  step "configuring build (the Linux reference)" cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  step "building build/korvane" cmake --build build -j"$(nproc)" --target korvane
  step "building both Windows executables and their ZIPs (a few minutes the first time)" \
    bash scripts/windows-build.sh
  rm -f "$log"
  KORVANE_ON_XVFB=1 exec timeout -k 10 3600 xvfb-run -a bash "$0" "$@"
fi

log=$(mktemp /tmp/korvane-windows-test.XXXXXX.log)
. scripts/step.sh
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
source tests/windows/wine-services.sh
services_log=$(mktemp /tmp/korvane-wine-services.XXXXXX.log)
trap 'stop_wine_services; rm -rf "$WINEPREFIX" "$services_log"' EXIT
start=$(date +%s)
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || echo "wineboot did not finish; the tests will say why"
if [ -x /usr/lib/wine/wine64 ]; then keep_wine_services "$services_log"; fi
echo "wine prefix ready in $(($(date +%s) - start)) s"

step "checking both ZIPs" bash tests/windows/PackageTest.sh build-windows-i686 build-windows-x86_64
# PackageTest.sh's own count, "N passed, 0 failed".
echo "ZIPs: $(tail -n 1 "$log")"
for arch in x86_64 i686; do
  suite "the tests of build-windows-$arch under wine" "build-windows-$arch" --preset "windows-$arch" -j1
done
rm -f "$log"
