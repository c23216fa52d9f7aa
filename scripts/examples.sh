#!/usr/bin/env bash
# Builds korvane and converts examples/ into build/examples-out, then shows
# the messages and the converted files. Installs only what building needs
# (scripts/deps.sh); installing needs root, or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
log=$(mktemp /tmp/korvane-build.XXXXXX.log)
. scripts/step.sh
step "configuring build/" cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
step "building build/korvane" cmake --build build -j"$(nproc)" --target korvane
rm -f "$log"
rm -rf build/examples-out
mkdir -p build/examples-out
# R1004.pid is version 2.0, which korvane refuses: its message is meant.
echo "== build/korvane 'examples|build/examples-out|4721'"
build/korvane 'examples|build/examples-out|4721'
for file in build/examples-out/*.pid; do
  echo "== $file"
  cat -A "$file"
  echo
done
echo "== the manual: man -l build/doc/korvane.1 (where man is missing: apt-get install man-db)"
