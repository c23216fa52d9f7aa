#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the installed manual
# page with groff: no warnings, the project's version, every section. Checks
# the Windows manual (the build configures it on Linux too) the same way, and
# that the two manuals cannot drift apart: both list exactly the messages the
# program has, and both tell the PID file format in the same words. Checks
# that the usage's pointer to the page, from the source folder, leads to it.
# Exits 77 (a skip for CTest) when groff is not installed.
# Arguments: cmake, build directory, full man directory, project version.
set -euo pipefail
cmake=$1 build=$2 mandir=$3 version=$4
source_dir=$(cd "$(dirname "$0")/.." && pwd)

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
windows=$build/doc/korvane-windows.man
[ -f "$windows" ] || fail "the build configured no Windows manual at $windows"
! grep -n '@[A-Za-z_]*@' "$windows" || fail "a value was not filled in in the Windows manual"
for source in "$page" "$windows"; do
  for device in ps utf8; do
    warnings=$(groff -ww -man -T"$device" -z "$source" 2>&1)
    [ -z "$warnings" ] || fail "groff -ww -man -T$device $source:"$'\n'"$warnings"
  done
done

# The usage points a new user, before installing, to this very page by a path
# that works from the source folder, where the README's commands leave them.
usage_page=$("$build/korvane" --help | sed -n 's/.*man -l \(.*\))$/\1/p')
[ -n "$usage_page" ] || fail "the usage names no manual page for man -l"
(cd "$source_dir" && cmp -s "$usage_page" "$build/doc/korvane.1") ||
  fail "the usage's man -l $usage_page, from $source_dir, is not the page $build/doc/korvane.1"

# Plain text without bold or underlining, one line per paragraph.
text=$(groff -man -Tascii -P-cbu -rLL=500n "$page")
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "PID FILE FORMAT" MESSAGES "EXIT STATUS" SAFETY EXAMPLES FILES; do
  grep -qx "$heading" <<<"$text" || fail "no section $heading"
done
grep -qx " *korvane 'INDIR|OUTDIR|CODE'" <<<"$text" || fail "the synopsis is not korvane 'INDIR|OUTDIR|CODE'"
grep -q "^korvane $version  " <<<"$text" || fail "the page does not carry version $version"

windows_text=$(groff -man -Tascii -P-cbu -rLL=500n "$windows")
for heading in NAME SYNOPSIS DESCRIPTION "THE EASIEST WAY" "FROM CMD" "FROM A BATCH FILE" "FROM A SHORTCUT" \
  "MESSAGE BOXES AND THE LOG" MESSAGES "EXIT CODE" LIMITS SAFETY "PID FILE FORMAT" FILES; do
  grep -qx "$heading" <<<"$windows_text" || fail "the Windows manual has no section $heading"
done
grep -qx ' *korvane.exe "INDIR|OUTDIR|4721".*' <<<"$windows_text" || fail "the Windows synopsis does not quote the argument"
grep -q "^Korvane $version  " <<<"$windows_text" || fail "the Windows manual does not carry version $version"
# What only Linux has stays out of the Windows manual, and so do Linux and
# wine themselves: it tells what holds on Windows.
for linux_only in O_TMPFILE RENAME_EXCHANGE SIGINT SIGKILL /srv "man korvane" "korvane '"; do
  ! grep -qF -- "$linux_only" <<<"$windows_text" || fail "the Windows manual speaks of $linux_only"
done
! grep -qiwE 'linux|wine' <<<"$windows_text" ||
  fail "the Windows manual speaks of Linux or wine:"$'\n'"$(grep -iwE 'linux|wine' <<<"$windows_text")"

# section TEXT NAME: the lines of section NAME of a rendered manual.
section() { awk -v name="$2" '/^[A-Z]/ {inside = ($0 == name); next} inside' <<<"$1"; }
# The messages each manual lists: the tags of its MESSAGES section, without
# the path or directory they end in.
messages_of() { section "$1" MESSAGES | sed -n 's/^       \(Korvanex\{0,1\}: .*\)$/\1/p' | sed 's/ [A-Z]*$//' | sort; }
# The program's own: every literal message, and "Korvane: " with each text
# the document code raises.
program_messages=$( (
  grep -rhoE '"Korvanex?: [^"%]+' "$source_dir"/app "$source_dir"/system "$source_dir"/framework "$source_dir"/streams | sed 's/^"//; s/ *$//'
  grep -rhoE 'Raise\(Error\(Error::[A-Za-z]+, "[^"]+"' "$source_dir"/pid "$source_dir"/streams | sed 's/.*"\(.*\)"$/Korvane: \1/'
) | sort -u)
[ "$(wc -l <<<"$program_messages")" -ge 10 ] || fail "found only these messages in the program:"$'\n'"$program_messages"
[ "$(messages_of "$text")" = "$program_messages" ] ||
  fail "the manual page's messages differ from the program's:"$'\n'"$(diff <(messages_of "$text") - <<<"$program_messages")"
[ "$(messages_of "$windows_text")" = "$program_messages" ] ||
  fail "the Windows manual's messages differ from the program's:"$'\n'"$(diff <(messages_of "$windows_text") - <<<"$program_messages")"
# In the same words: a justified line spreads its blanks from one side or the
# other by how many lines came before it in its page, so they count as one.
format=$(section "$text" "PID FILE FORMAT" | tr -s ' ')
[ "$(wc -l <<<"$format")" -ge 20 ] || fail "the manual page's PID FILE FORMAT is short:"$'\n'"$format"
[ "$format" = "$(section "$windows_text" "PID FILE FORMAT" | tr -s ' ')" ] ||
  fail "the two manuals tell the PID file format differently:"$'\n'"$(diff <(echo "$format") <(section "$windows_text" "PID FILE FORMAT" | tr -s ' '))"
echo "manual page and Windows manual render without warnings and agree"
