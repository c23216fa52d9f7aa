#!/usr/bin/env bash
# Fuzzes the reading and writing of one document for SECONDS (default 600)
# with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Inputs
# that add coverage are merged into tests/fuzz/corpus; a failing input is
# written to tests/fuzz/crashes. Both are replayed by the ordinary tests.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

command -v clang++ >/dev/null || { apt-get update -qq && apt-get install -y -qq clang; }
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  { apt-get update -qq && apt-get install -y -qq libclang-rt-14-dev; }

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target korvane_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/* "$work"/
build-fuzz/korvane_fuzz -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix=tests/fuzz/crashes/ "$work"
build-fuzz/korvane_fuzz -merge=1 tests/fuzz/corpus "$work"
