#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs the installed program
# on a copy of examples/: exactly the program and its manual page are
# installed, every example but the version 2.0 one converts to known bytes,
# and that one gets exactly its message and no output.
# Arguments: cmake, build directory, full bin and man directories, examples/.
set -euo pipefail
cmake=$1 build=$2 bindir=$3 mandir=$4 examples=$5

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" >/dev/null
installed=$(cd "$stage" && find . ! -type d | sort)
expected=$(printf '.%s\n' "$bindir/korvane" "$mandir/man1/korvane.1" | sort)
[ "$installed" = "$expected" ] || fail "installed files are"$'\n'"$installed"$'\n'"instead of"$'\n'"$expected"
cmp "$build/doc/korvane.1" "$stage$mandir/man1/korvane.1" || fail "the installed manual page is not the built one"
korvane=$stage$bindir/korvane
[ -x "$korvane" ] || fail "$korvane is not executable"

cp -R "$examples" "$work/in"
mkdir "$work/out"
status=0
"$korvane" "$work/in|$work/out|4721" >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/stdout" ] || fail "wrote to standard output: $(cat "$work/stdout")"
message="Korvane: don't know how to convert $work/in/R1004.pid"
[ "$(cat "$work/stderr")" = "$message" ] || fail "messages were: $(cat "$work/stderr")"
diff -r "$examples" "$work/in" >/dev/null || fail "an input file was changed"

expect() {  # expect NAME BYTES: the output file NAME holds exactly BYTES.
  printf '%s' "$2" >"$work/expected"
  cmp "$work/expected" "$work/out/$1" || fail "$1 differs from the expected conversion"
}
expect R1001.pid $'Robot-Key: R1001\r\nPid-Version: 1.1\r\naxis1.speed=1200\r\naxis1.accel=350\r\naxis2.speed=900\r\nChecksum: 1439892\r\n'
expect R1002.pid $'Robot-Key: R1002\r\nPid-Version: 1.1\r\naxis1.speed=1100\r\naxis1.accel=300\r\ngripper.force=42\r\n\r\n\r\nChecksum: 1517406'
expect R1003.pid $'# service sheet 2026-03\r\nRobot-Key: R1003\r\nPid-Version: 1.1\r\ntool.offset=12.5\r\ntool.mass=3.2\r\nChecksum: 1080308\r\n# end of sheet\r\nsigned: J. Doe\r\n'
[ "$(ls -A "$work/out" | tr '\n' ' ')" = "R1001.pid R1002.pid R1003.pid " ] || fail "output directory holds: $(ls -A "$work/out")"
echo "installed program converts the examples"
