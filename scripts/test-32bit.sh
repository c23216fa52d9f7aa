#!/usr/bin/env bash
# Builds korvane and its test suite for 32-bit x86 Linux (g++ -m32, in
# build-32) and runs the unit and end-to-end tests under qemu-i386, which
# runs 32-bit programs on machines that cannot run them themselves. The
# tests start the program through qemu-i386 too (KORVANE_LAUNCHER). Left
# out: the installation and Debian package tests, which are of the 64-bit
# build. Installs what it needs with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
missing=()
command -v qemu-i386 >/dev/null || missing+=(qemu-user)
[ -f /usr/lib32/libstdc++.so.6 ] && [ -f /usr/include/x86_64-linux-gnu/gnu/stubs-32.h ] || missing+=(g++-multilib)
[ -e /lib/ld-linux.so.2 ] || missing+=(libc6-i386)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  log=$(mktemp /tmp/korvane-deps.XXXXXX.log)
  . scripts/step.sh
  # Another install may hold apt's lock for a while; apt-get waits for it.
  apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
  step "updating the package lists" apt update
  step "installing ${missing[*]}" apt install -y "${missing[@]}"
  rm -f "$log"
fi

build=build-32
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake >/dev/null
cmake --build "$build" -j"$(nproc)"
# The fifth byte of an ELF file is its class: 1 for 32 bits.
for program in "$build/korvane" "$build/tests/korvane_tests"; do
  if [ "$(od -An -tu1 -j4 -N1 "$program" | tr -d ' ')" != 1 ]; then
    echo "test-32bit: $program is not a 32-bit program" >&2
    exit 1
  fi
done
KORVANE_LAUNCHER=qemu-i386 ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^Install\.'
