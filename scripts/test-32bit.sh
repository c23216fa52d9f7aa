#!/usr/bin/env bash
# Builds korvane and its test suite for 32-bit x86 Linux (g++ -m32, in
# build-32) and runs the unit and end-to-end tests under qemu-i386, which
# runs 32-bit programs on machines that cannot run them themselves. The
# tests start the program through qemu-i386 too (KORVANE_LAUNCHER). Left
# out: the installation and Debian package tests, which are of the 64-bit
# build. Installs what it needs with apt-get.
#
# Quietly, as scripts/test.sh: one line per step, then the suite's summary
# and each skipped test with its reason. The whole output goes to a log,
# which is printed when a step or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
log=$(mktemp /tmp/korvane-test-32bit.XXXXXX.log)
. scripts/step.sh
missing=()
command -v qemu-i386 >/dev/null || missing+=(qemu-user)
[ -f /usr/lib32/libstdc++.so.6 ] && [ -f /usr/include/x86_64-linux-gnu/gnu/stubs-32.h ] || missing+=(g++-multilib)
[ -e /lib/ld-linux.so.2 ] || missing+=(libc6-i386)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # Another install may hold apt's lock for a while; apt-get waits for it.
  apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
  step "updating the package lists" apt update
  step "installing ${missing[*]}" apt install -y "${missing[@]}"
fi

build=build-32
step "configuring $build (32-bit x86)" \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
step "building $build (a few minutes the first time)" cmake --build "$build" -j"$(nproc)"
# The fifth byte of an ELF file is its class: 1 for 32 bits.
is_32bit() { [ "$(od -An -tu1 -j4 -N1 "$1" | tr -d ' ')" = 1 ] || { echo "$1 is not a 32-bit program"; return 1; }; }
step "checking that $build/korvane and its tests are 32-bit programs" \
  eval 'is_32bit "$build/korvane" && is_32bit "$build/tests/korvane_tests"'
KORVANE_LAUNCHER=qemu-i386 suite "the tests of $build under qemu-i386 (a few minutes)" "$build" \
  --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)" -E '^Install\.'
rm -f "$log"
