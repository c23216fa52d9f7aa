#!/usr/bin/env bash
# Builds both Windows executables and runs their tests under wine: the
# portable unit tests, end to end, against the Linux build on one corpus, and
# a real message box. The tests run on one virtual X server, with one wine
# prefix whose own processes (services, desktop) are started once, with
# standard error of their own, and kept running (keep_wine_services): they
# then have the display a message box needs, and no test's log gets their
# output. A test that cannot run here skips with a message.
#
# The 32-bit build runs under wine32, a 32-bit Linux program. Where the
# kernel runs no 32-bit code, wine32 runs under qemu-i386 of qemu-user 10,
# which scripts/qemu-user.sh brings from the backports into build-qemu-user
# (the system's qemu untouched). A 32-bit program that cmd or a batch file
# starts is then a second process, which wine starts as a Linux program of
# its own: as root, the run registers a binfmt_misc entry that sends 32-bit
# x86 programs through that qemu-i386, and removes it at its end (not with
# KORVANE_NO_BINFMT=1). Without one, the tests that need it say "not run
# here" and why.
#
# Quietly, as scripts/test.sh: one line per step, then each suite's summary
# and each skipped test with its reason; a suite of which no test could run
# here says "not run here" and why. The whole output goes to a log, which
# is printed when a step or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KORVANE_ON_XVFB:-}" ]; then
  bash scripts/windows-deps.sh --test
  # The Linux build is the reference the Windows outputs are compared with.
  bash scripts/deps.sh
  log=$(mktemp /tmp/korvane-windows-test.XXXXXX.log)
  . scripts/step.sh
  step "configuring build (the Linux reference)" cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  step "building build/korvane" cmake --build build -j"$(nproc)" --target korvane
  step "building both Windows executables and their ZIPs (a few minutes the first time)" \
    bash scripts/windows-build.sh
  source tests/windows/wine-services.sh
  if [ -z "${KORVANE_QEMU_I386:-}" ] && ! wine32_native; then
    qemu_path=$(mktemp)
    step "bringing qemu-user 10 for wine32 (this kernel runs no 32-bit code)" \
      eval 'bash scripts/qemu-user.sh >"$qemu_path"'
    KORVANE_QEMU_I386=$(cat "$qemu_path")
    export KORVANE_QEMU_I386
    rm -f "$qemu_path"
  fi
  rm -f "$log"
  KORVANE_ON_XVFB=1 exec timeout -k 10 3600 xvfb-run -a bash "$0" "$@"
fi

log=$(mktemp /tmp/korvane-windows-test.XXXXXX.log)
. scripts/step.sh
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
source tests/windows/wine-services.sh
services_log=$(mktemp /tmp/korvane-wine-services.XXXXXX.log)
trap 'stop_wine_services; rm -rf "$WINEPREFIX" "$services_log"' EXIT
start=$(date +%s)
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || echo "wineboot did not finish; the tests will say why"
if [ -x /usr/lib/wine/wine64 ]; then keep_wine_services "$services_log"; fi
if [ -n "${KORVANE_QEMU_I386:-}" ]; then
  wine32_prefix_ready || echo "the wine prefix could not be made ready for wine32; the tests will say why"
fi
echo "wine prefix ready in $(($(date +%s) - start)) s"

# register_binfmt: as root, registers a binfmt_misc entry that runs 32-bit x86
# programs through $KORVANE_QEMU_I386 until the end of the run (the entry
# holds the emulator open, "F"); mounts binfmt_misc on a folder of its own
# when it is not mounted. Where it cannot, $binfmt_why says why.
binfmt_entry="" binfmt_mount="" binfmt_why=""
register_binfmt() {
  local root=/proc/sys/fs/binfmt_misc name=korvane-i386-$$
  [ "$(id -u)" -eq 0 ] || { binfmt_why="not root: no binfmt_misc entry may be registered"; return 1; }
  if [ ! -w "$root/register" ]; then
    binfmt_mount=$(mktemp -d)
    root=$binfmt_mount
    mount -t binfmt_misc binfmt_misc "$root" 2>/dev/null || { binfmt_why="binfmt_misc cannot be mounted here"; return 1; }
  fi
  # The header of a 32-bit x86 ELF program: class, byte order, version, type
  # (an executable, or a shared object such as a position-independent
  # program) and machine; the mask lets either type and any OS ABI through.
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':%s:M::%s:%s:%s:F\n' "$name" "$magic" "$mask" "$KORVANE_QEMU_I386" >"$root/register" 2>/dev/null ||
    { binfmt_why="binfmt_misc refused the entry"; return 1; }
  binfmt_entry=$root/$name
}
unregister_binfmt() {
  [ -z "$binfmt_entry" ] || echo -1 >"$binfmt_entry" 2>/dev/null || true
  if [ -n "$binfmt_mount" ]; then
    umount "$binfmt_mount" 2>/dev/null || true
    rmdir "$binfmt_mount" 2>/dev/null || true
  fi
}
if [ -n "${KORVANE_QEMU_I386:-}" ]; then
  trap 'unregister_binfmt; stop_wine_services; rm -rf "$WINEPREFIX" "$services_log"' EXIT
  if [ -n "${KORVANE_NO_BINFMT:-}" ]; then
    how="no binfmt_misc entry: KORVANE_NO_BINFMT is set"
  elif register_binfmt; then
    how="a 32-bit program started by another through a binfmt_misc entry registered for this run"
  else
    how="no binfmt_misc entry: $binfmt_why"
  fi
  echo "i686: wine32 under $("$KORVANE_QEMU_I386" --version | head -n 1); $how"
  # Ended from outside, the run still removes its entry.
  trap 'exit 143' TERM HUP INT
fi

step "checking both ZIPs" bash tests/windows/PackageTest.sh build-windows-i686 build-windows-x86_64
# PackageTest.sh's own count, "N passed, 0 failed".
echo "ZIPs: $(tail -n 1 "$log")"
for arch in x86_64 i686; do
  suite "the tests of build-windows-$arch under wine" "build-windows-$arch" --preset "windows-$arch" -j1
done
rm -f "$log"
