# Shared by the shell tests of the Windows build; sourced, not run.
#
# win_start ARCH EXE: checks that wine can run ARCH here (exit 77 with the
# reason otherwise), makes a scratch directory $work and, when $WINEPREFIX is
# not set, one wine prefix for the whole script, removed at the end. Every
# wine run has a time limit of $KORVANE_WINE_TIMEOUT seconds. $wine_command
# then runs a program of ARCH as wine-run.sh does, without a time limit of
# its own, for a test that must know its process or run it in a terminal.

windows_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEDEBUG=-all
export KORVANE_WINE_TIMEOUT=${KORVANE_WINE_TIMEOUT:-120}
passed=0
failed=0

source "$windows_dir/wine-services.sh"

win_cleanup() {
  [ -n "${own_prefix:-}" ] && stop_wine_services
  # Files made read-only for a test must not stop their removal.
  [ -n "${work:-}" ] && chmod -R u+w "$work" 2>/dev/null
  [ -n "${work:-}" ] && rm -rf "$work"
  [ -n "${own_prefix:-}" ] && rm -rf "$own_prefix"
  return 0
}

win_start() {
  arch=$1
  exe=$(realpath "$2")
  work=$(mktemp -d /tmp/korvane-wintest.XXXXXX)
  trap win_cleanup EXIT
  if [ -z "${WINEPREFIX:-}" ]; then
    own_prefix=$(mktemp -d /tmp/korvane-wineprefix.XXXXXX)
    export WINEPREFIX=$own_prefix
  fi
  # The first run may make the prefix and say so on standard error, so its
  # output is no test's. Without an argument the program only complains.
  local started=$SECONDS status
  bash "$windows_dir/wine-run.sh" "$arch" "$exe" >"$work/start.out" 2>"$work/start.err"
  status=$?
  if [ $status -eq 77 ]; then
    cat "$work/start.out"
    exit 77
  fi
  if [ $status -ne 0 ]; then
    echo "wine could not run $exe (status $status):"
    cat "$work/start.out" "$work/start.err"
    exit 1
  fi
  [ -z "${own_prefix:-}" ] || keep_wine_services "$work/wine-services.log"
  echo "wine started in $((SECONDS - started)) s (prefix $WINEPREFIX)"
  wine_command=(/usr/lib/wine/wine64)
  if [ "$arch" = i686 ]; then
    wine_command=(/usr/lib/wine/wine)
    if [ -n "${KORVANE_QEMU_I386:-}" ]; then
      wine_command=("$KORVANE_QEMU_I386" /usr/lib/wine/wine)
      # Also for the 32-bit programs that wine64's cmd starts (see
      # wine-services.sh).
      export WINELOADERNOEXEC=1
      echo "wine32 runs under $("$KORVANE_QEMU_I386" --version | head -n 1)"
    fi
  fi
}

# children_or_skip WHAT: true where a 32-bit program can start another one
# here; otherwise says WHAT is not run here, and why, and is false.
children_or_skip() {
  [ "$arch" = i686 ] || return 0
  local reason
  reason=$(wine32_children_reason)
  [ -z "$reason" ] && return 0
  echo "not run here: $1: $reason"
  return 1
}

# The Windows form of a Linux path: wine shows / as drive Z:.
winpath() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

# korvane ARGUMENT...: runs the program with standard output and standard
# error in files; sets $status, $stdout_text and $err (standard error).
# wine's own processes run with standard error of their own
# (keep_wine_services), so all that is in the file is the program's.
korvane() { run_program "$exe" "$@"; }
# companion ARGUMENT...: the same with the console companion korvane.com.
companion() { run_program "${exe%.exe}.com" "$@"; }
run_program() {
  local program=$1
  shift
  bash "$windows_dir/wine-run.sh" "$arch" "$program" "$@" >"$work/run.out" 2>"$work/run.err"
  status=$?
  stdout_text=$(cat -v "$work/run.out")
  err=$(cat "$work/run.err"; echo .)
  err=${err%.}
}

# typed_in_cmd DIR LINE...: types each LINE at the prompt of an interactive
# cmd (on a terminal, as a technician would) started in DIR, then "exit", and
# waits for cmd to end. What cmd showed is in $work/screen.txt. An
# interactive cmd, unlike a batch file, does not wait for a GUI program.
typed_in_cmd() {
  local dir=$1 keys=$work/keys i
  shift
  rm -f "$keys"
  mkfifo "$keys"
  (cd "$dir" && exec timeout -k 10 "$KORVANE_WINE_TIMEOUT" script -qfec "/usr/lib/wine/wine64 cmd" /dev/null) \
    <"$keys" >"$work/screen.txt" 2>&1 &
  local pid=$!
  exec 8>"$keys"
  # Typed ahead of the first prompt, the keys may be lost while the console
  # is being set up: wait for it (two minutes at most, for a loaded
  # machine). The prompt is a folder's path and ">" ("Z:\tmp\x>"), which
  # no message wine writes to the same screen meanwhile is taken for.
  for ((i = 0; i < 1200; i++)); do
    grep -aqE '[A-Za-z]:\\[^>]*>' "$work/screen.txt" && break
    sleep 0.1
  done
  printf '%s\r' "$@" exit >&8
  exec 8>&-
  wait "$pid"
}

pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
}

# check_equal WHAT EXPECTED ACTUAL: the two texts are the same, bytes and all.
check_equal() {
  if [ "$2" == "$3" ]; then
    pass
  else
    fail "$1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
  fi
}

# check_file WHAT EXPECTED_FILE ACTUAL_FILE: the files hold the same bytes.
check_file() {
  if [ ! -f "$3" ]; then
    fail "$1: $3 was not written"
  elif cmp -s "$2" "$3"; then
    pass
  else
    fail "$1: $3 differs from $2 ($(cmp "$2" "$3" 2>&1 | head -1))"
  fi
}

# check_absent WHAT PATH...: none of the paths exists.
check_absent() {
  local what=$1 path bad=""
  shift
  for path in "$@"; do
    [ -e "$path" ] || [ -L "$path" ] && bad="$bad $path"
  done
  if [ -z "$bad" ]; then pass; else fail "$what: should not exist:$bad"; fi
}

# check_listing WHAT DIR NAME...: DIR holds exactly these names.
check_listing() {
  local what=$1 dir=$2
  shift 2
  local expected actual
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  actual=$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | LC_ALL=C sort)
  check_equal "$what: contents of $dir" "$expected" "$actual"
}

# The messages as the Windows build writes them to a file: each a line
# ending in CR LF.
crlf_lines() {
  local line
  for line in "$@"; do printf '%s\r\n' "$line"; done
}

# check_run WHAT MESSAGE...: the last run ended with status 0, wrote nothing
# on standard output and exactly these messages on standard error.
check_run() {
  local what=$1
  shift
  check_equal "$what: exit status" 0 "$status"
  check_equal "$what: standard output" "" "$stdout_text"
  check_equal "$what: messages" "$(crlf_lines "$@"; echo .)" "$err."
}

win_finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

# write_expected_examples DIR: DIR gets the shipped examples as converting
# them must give them, named as in $converted_examples (R1004.pid names a
# version the program does not know, and is not converted).
converted_examples=(R1001.pid R1002.pid R1003.pid)
write_expected_examples() {
  mkdir -p "$1"
  printf '%s' $'Robot-Key: R1001\r\nPid-Version: 1.1\r\naxis1.speed=1200\r\naxis1.accel=350\r\naxis2.speed=900\r\nChecksum: 1439892\r\n' >"$1/R1001.pid"
  printf '%s' $'Robot-Key: R1002\r\nPid-Version: 1.1\r\naxis1.speed=1100\r\naxis1.accel=300\r\ngripper.force=42\r\n\r\n\r\nChecksum: 1517406' >"$1/R1002.pid"
  printf '%s' $'# service sheet 2026-03\r\nRobot-Key: R1003\r\nPid-Version: 1.1\r\ntool.offset=12.5\r\ntool.mass=3.2\r\nChecksum: 1080308\r\n# end of sheet\r\nsigned: J. Doe\r\n' >"$1/R1003.pid"
}

# use_expected_plain SOURCE_DIR: builds, for this machine, the tool that
# states the format's conversion of a marker-free file (from SOURCE_DIR's
# tests), and defines expect_plain KEY INPUT EXPECTED: EXPECTED gets the
# conversion of INPUT under the robot key KEY (bytes as given). Exits 77
# where there is no compiler for this machine.
use_expected_plain() {
  local cxx=${HOST_CXX:-c++}
  if ! command -v "$cxx" >/dev/null; then
    echo "skipped: no C++ compiler for this machine to build the expected-output tool (apt-get install g++)"
    exit 77
  fi
  "$cxx" -std=c++17 -O2 -I"$1/tests" "$1/tests/ExpectedOutput.cpp" "$windows_dir/ExpectedPlainText.cpp" \
    -o "$work/expected-plain-text" || { echo "could not build the expected-output tool"; exit 1; }
}
expect_plain() { "$work/expected-plain-text" "$1" <"$2" >"$3"; }
