# Sourced by the Windows test scripts; not run.
#
# keep_wine_services WINEPREFIX_LOG: starts wine's own processes (its
# services and desktop, which the first program of a prefix starts) once,
# with their standard error in WINEPREFIX_LOG, and keeps them running until
# stop_wine_services. Started by a test's program instead, they would
# inherit that program's standard error, and their rare faults ("wine:
# Unhandled ...") would land in its log as if the program had written them.
# One idle cmd, reading a pipe this shell holds open, keeps them alive.
keep_wine_services() {
  exec {wine_keeper}> >(exec /usr/lib/wine/wine64 cmd >/dev/null 2>"$1")
  # The services are up once a program has run to its end.
  timeout 120 /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>>"$1" || true
}

stop_wine_services() {
  [ -n "${wine_keeper:-}" ] && exec {wine_keeper}>&-
  wine_keeper=""
  timeout 60 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
}

# --- The 32-bit build where the kernel runs no 32-bit code -------------------
# wine32 is a 32-bit Linux program. Where the kernel cannot run it (no IA32
# emulation), it runs under qemu-i386 of qemu-user 10 or later, named by
# $KORVANE_QEMU_I386 (scripts/qemu-user.sh brings it), with
# WINELOADERNOEXEC=1: the loader then does not start itself again through
# wine's preloader, which qemu cannot run. A 32-bit program that another
# Windows program starts (cmd, a batch file) is started by wine as a Linux
# program of its own, which only binfmt_misc can send through qemu.

# wine32_native: whether this kernel runs wine32 itself, not through an
# emulator that binfmt_misc names for 32-bit x86 programs.
# (Asked without WINELOADERNOEXEC, with which the loader takes --version
# for a program's name.)
wine32_native() {
  env -u WINELOADERNOEXEC /usr/lib/wine/wine --version >/dev/null 2>&1 || return 1
  local entry
  for entry in /proc/sys/fs/binfmt_misc/*; do
    [ -f "$entry" ] || continue
    grep -qx enabled "$entry" 2>/dev/null &&
      grep -q '^magic 7f454c4601010100000000000000000002000300' "$entry" 2>/dev/null && return 1
  done
  return 0
}

# wine32_prefix_ready: under qemu, 32-bit programs find wine's 32-bit DLLs
# only in the prefix's syswow64, which the 64-bit wineboot leaves empty (it
# cannot start the 32-bit half of the set-up): makes the prefix
# ($WINEPREFIX) if it is not made yet, and links them there.
wine32_prefix_ready() {
  local syswow64=$WINEPREFIX/drive_c/windows/syswow64
  [ -e "$syswow64/kernel32.dll" ] && return 0
  [ -d "$WINEPREFIX/drive_c/windows" ] ||
    timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || return 1
  mkdir -p "$syswow64" && cp -sf /usr/lib/i386-linux-gnu/wine/i386-windows/* "$syswow64/"
}

# wine32_children_reason: empty where a 32-bit program can start another
# one here; otherwise why it cannot.
wine32_children_reason() {
  [ -n "${KORVANE_QEMU_I386:-}" ] || return 0
  env -u WINELOADERNOEXEC /usr/lib/wine/wine --version >/dev/null 2>&1 && return 0
  echo "a 32-bit program started by another Windows program (cmd, a batch file) cannot run here: the kernel runs no 32-bit code, and no binfmt_misc entry sends such programs through qemu-i386 (scripts/windows-test.sh registers one for its run where it may: as root, with binfmt_misc in the kernel)"
}
