#!/usr/bin/env bash
# Cross-builds both Windows executables on Linux and packs each into a ZIP:
#   build-windows-i686/korvane.exe     (32-bit, the one that ships)
#   build-windows-x86_64/korvane.exe   (64-bit)
# each with its console companion korvane.com beside it, and
#   build-windows-*/korvane-VERSION-win32.zip, ...-win64.zip
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/windows-deps.sh
for preset in windows-i686 windows-x86_64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  (cd "build-$preset" && cpack -G ZIP >/dev/null)
  ls "build-$preset"/korvane.exe "build-$preset"/korvane.com "build-$preset"/korvane-*.zip
done
