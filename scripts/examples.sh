#!/usr/bin/env bash
# Builds korvane and converts examples/ into build/examples-out, then shows
# the messages and the converted files.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target korvane >/dev/null
rm -rf build/examples-out
mkdir -p build/examples-out
echo "== build/korvane 'examples|build/examples-out|4721'"
build/korvane 'examples|build/examples-out|4721'
for file in build/examples-out/*.pid; do
  echo "== $file"
  cat -A "$file"
  echo
done
