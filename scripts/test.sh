#!/usr/bin/env bash
# Builds korvane and its tests and runs the whole suite, after installing
# what the suite needs (scripts/deps.sh --test; root or sudo). With
# --sanitize the build (in build-sanitize) runs under AddressSanitizer and
# UndefinedBehaviorSanitizer instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --test
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON >/dev/null
else
  build=build
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
# No tests at all means the build left them out: that is a failure here.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
