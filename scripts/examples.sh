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
echo "== build/korvane 'examples|build/examples-out|4721'"
messages=$(build/korvane 'examples|build/examples-out|4721' 2>&1)
printf '%s\n' "$messages"
# R1004.pid is version 2.0 on purpose: the example of a file korvane refuses.
expected="Korvane: don't know how to convert examples/R1004.pid"
if [ "$messages" != "$expected" ]; then
  echo "== not as expected: the run should print only: $expected"
  exit 1
fi
echo "== as expected: examples/R1004.pid is version 2.0 on purpose, to show a refused file;"
echo "   the other three are converted (cat -A shows each CR LF line end as ^M\$):"
for file in build/examples-out/*.pid; do
  echo "== $file"
  cat -A "$file"
  echo
done
echo "== the manual: man -l build/doc/korvane.1 (where man is missing: apt-get install man-db)"
