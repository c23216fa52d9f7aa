#!/usr/bin/env bash
# Runs a Windows program under wine: wine-run.sh ARCH PROGRAM [ARGUMENT...],
# ARCH being i686 or x86_64, with the program's exit status. Exits with 77
# and a message naming what is missing when wine cannot run it here.
#
# The wine prefix is $WINEPREFIX when it is set (scripts/windows-test.sh makes
# one per run, as its first start takes up to a minute), otherwise a new one
# made now and removed afterwards. Every run has a time limit of
# $KORVANE_WINE_TIMEOUT seconds (default 600). With $KORVANE_QEMU_I386 set,
# the 32-bit build runs under that qemu-i386 (see wine-services.sh).
set -uo pipefail
arch=$1
shift
# What runs wine: nothing but wine itself, or an emulator.
launcher=()

case $arch in
  x86_64)
    wine=/usr/lib/wine/wine64
    [ -x "$wine" ] || { echo "skipped: wine64 is missing (apt-get install wine64)"; exit 77; }
    ;;
  i686)
    wine=/usr/lib/wine/wine
    [ -e "$wine" ] || { echo "skipped: wine32 is missing (dpkg --add-architecture i386; apt-get install wine32:i386)"; exit 77; }
    if [ -n "${KORVANE_QEMU_I386:-}" ]; then
      [ -x "$KORVANE_QEMU_I386" ] || { echo "wine-run.sh: KORVANE_QEMU_I386 ($KORVANE_QEMU_I386) is no program" >&2; exit 2; }
      launcher=("$KORVANE_QEMU_I386")
      export WINELOADERNOEXEC=1
    elif ! "$wine" --version >/dev/null 2>&1; then
      # wine32 is a 32-bit Linux program; some kernels run none (no IA32
      # emulation), and then it runs only under qemu-i386.
      echo "skipped: this machine's kernel cannot run 32-bit programs, so wine32 cannot start by itself;" \
        "scripts/windows-test.sh runs it under qemu-i386 10 (KORVANE_QEMU_I386=\$(bash scripts/qemu-user.sh))"
      exit 77
    fi
    ;;
  *)
    echo "wine-run.sh: unknown architecture '$arch'" >&2
    exit 2
    ;;
esac

export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX
  trap 'timeout 60 /usr/lib/wine/wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
fi
if [ ${#launcher[@]} -gt 0 ]; then
  source "$(dirname "$0")/wine-services.sh"
  wine32_prefix_ready || { echo "wine-run.sh: could not make the wine prefix $WINEPREFIX ready for wine32" >&2; exit 1; }
fi
timeout -k 10 "${KORVANE_WINE_TIMEOUT:-600}" "${launcher[@]}" "$wine" "$@"
