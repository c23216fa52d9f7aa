#!/usr/bin/env bash
# Builds korvane and its tests and runs the whole suite, after installing
# what the suite needs (scripts/deps.sh --test; root or sudo). With
# --sanitize the build (in build-sanitize) runs under AddressSanitizer and
# UndefinedBehaviorSanitizer instead.
#
# Quietly: one line per step, then the suite's summary and each skipped test
# with its reason. The whole output goes to a log, which is printed when a
# step or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --test
log=$(mktemp /tmp/korvane-test.XXXXXX.log)
. scripts/step.sh
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  step "configuring $build (sanitizers)" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON
else
  build=build
  step "configuring $build" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
step "building $build (a few minutes the first time)" cmake --build "$build" -j"$(nproc)"
# No tests at all means the build left them out: that is a failure here.
suite "the tests of $build" "$build" --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
rm -f "$log"
