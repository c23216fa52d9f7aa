#!/usr/bin/env bash
# Builds both Windows executables and runs their tests under wine: the
# portable unit tests, end to end, against the Linux build on one corpus, and
# a real message box under a virtual X server. One wine prefix serves the
# whole run; a test that cannot run here skips with a message.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/windows-deps.sh --test
# The Linux build is the reference the Windows outputs are compared with.
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target korvane
bash scripts/windows-build.sh

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap 'timeout 60 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
start=$(date +%s)
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || echo "wineboot did not finish; the tests will say why"
echo "wine prefix ready in $(($(date +%s) - start)) s"

bash tests/windows/PackageTest.sh build-windows-i686 build-windows-x86_64
for arch in x86_64 i686; do
  # A build that wine cannot run here is skipped; say why once.
  status=0
  reason=$(bash tests/windows/wine-run.sh "$arch" "build-windows-$arch/korvane.exe" --version 2>/dev/null) || status=$?
  if [ "$status" -eq 77 ]; then
    echo "windows-$arch: its tests do not run here: $reason"
  else
    echo "windows-$arch: its tests run under wine"
  fi
  ctest --preset "windows-$arch" -j1
done
