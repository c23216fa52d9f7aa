#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the installed manual
# page with groff: no warnings, the project's version, every section.
# Exits 77 (a skip for CTest) when groff is not installed.
# Arguments: cmake, build directory, full man directory, project version.
set -euo pipefail
cmake=$1 build=$2 mandir=$3 version=$4

if ! command -v groff >/dev/null; then
  echo "SKIP: groff is not installed (scripts/deps.sh --test installs groff-base); the manual page was not checked"
  exit 77
fi
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR=$work "$cmake" --install "$build" >/dev/null
page=$work$mandir/man1/korvane.1
[ -f "$page" ] || fail "no manual page at $mandir/man1/korvane.1"
! grep -n '@[A-Za-z_]*@' "$page" || fail "a value was not filled in"
for device in ps utf8; do
  warnings=$(groff -ww -man -T"$device" -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff -ww -man -T$device:"$'\n'"$warnings"
done

# Plain text without bold or underlining, one line per paragraph.
text=$(groff -man -Tascii -P-cbu -rLL=500n "$page")
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "PID FILE FORMAT" MESSAGES "EXIT STATUS" SAFETY EXAMPLES FILES; do
  grep -qx "$heading" <<<"$text" || fail "no section $heading"
done
grep -qx " *korvane 'INDIR|OUTDIR|CODE'" <<<"$text" || fail "the synopsis is not korvane 'INDIR|OUTDIR|CODE'"
grep -q "^korvane $version  " <<<"$text" || fail "the page does not carry version $version"
echo "manual page renders without warnings"
