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
echo "running the tests of $build (about a minute; with sanitizers a few)"
# No tests at all means the build left them out: that is a failure here.
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)" >>"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "failed: the tests of $build; the whole output:"
  cat "$log"
  exit "$status"
fi
# The summary, and why each skipped test skipped (its own words, from the
# test log: GoogleTest's line after "Skipped", or a script's "skip" line).
grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
# (No skipped test is no failure.)
{ grep -oE 'Test +#[0-9]+: [^ ]+ [.]* *\*\*\*Skipped' "$log" || true; } | sed -E 's/.*: ([^ ]+) .*/\1/' | sort -u |
  while read -r name; do
    reason=$(awk -v name="$name" '
      $0 ~ "Testing: " name "$" {inside = 1; next}
      inside && /<end of output>/ {exit}
      inside && after {print; exit}
      inside && / Skipped$/ {after = 1}
      inside && /^(skip|SKIP)/ {print; exit}' "$build/Testing/Temporary/LastTest.log")
    echo "skipped: $name: ${reason:-no reason given}"
  done
rm -f "$log"
