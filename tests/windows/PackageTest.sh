#!/usr/bin/env bash
# Checks each Windows ZIP made by scripts/windows-build.sh: one folder with
# korvane.exe (a GUI-subsystem program of the build's architecture that needs
# no DLL beyond the system's) and korvane.com (the same as a console-subsystem
# program, which cmd waits for), the Windows manual as HTML, the quick start and
# the example batch file (both in CR LF lines), and the examples.
# Usage: PackageTest.sh BUILD_DIR...
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}

for build in "$@"; do
  zip=$(ls "$build"/korvane-*-win*.zip 2>/dev/null | head -n1)
  if [ -z "$zip" ]; then
    failed=$((failed + 1))
    echo "FAILED: no ZIP in $build"
    continue
  fi
  echo "== $zip"
  unpacked=$(mktemp -d)
  unzip -q "$zip" -d "$unpacked"
  folder="$unpacked/$(basename "$zip" .zip)"
  case $zip in
    *-win32.zip) format='PE32 executable (%s) Intel 80386' objdump=i686-w64-mingw32-objdump ;;
    *) format='PE32+ executable (%s) x86-64' objdump=x86_64-w64-mingw32-objdump ;;
  esac
  for program in korvane.exe:GUI korvane.com:console; do
    subsystem=${program#*:} program=${program%:*}
    # shellcheck disable=SC2059
    check "$zip holds $program, $(printf "$format" "$subsystem")" \
      grep -q "$(printf "$format" "$subsystem")" <(file "$folder/$program")
    # advapi32: the owner and DACL a replaced file passes on to its output;
    # ntdll: a file's index on its volume.
    check "$zip: $program needs only system DLLs" \
      bash -c "! $objdump -p '$folder/$program' | grep 'DLL Name' | grep -viE 'kernel32|user32|advapi32|msvcrt|ntdll'"
  done
  html=$folder/korvane.html
  check "$zip holds the Windows manual as HTML" grep -q 'id="THE_EASIEST_WAY"' "$html"
  check "$zip: the manual tells the PID file format" grep -q 'id="PID_FILE_FORMAT"' "$html"
  # One page with its stylesheet and both pictures inside it; listings in
  # <pre>, so that their blanks stay; straight quotes, as cmd reads them.
  check "$zip: the manual holds its stylesheet" grep -q '<style>' "$html"
  check "$zip: the manual holds both pictures" test "$(grep -c '<img src="data:image/png;base64,' "$html")" -eq 2
  check "$zip: the manual shows convert.bat in a listing" grep -q '^<pre>@echo off' "$html"
  check "$zip: no typographic quote in the manual" bash -c "! grep -qE '&rsquo;|&#x2019;|’' '$html'"
  check "$zip: the manual points to README.txt" grep -q 'README.txt' "$html"
  check "$zip: the manual is not the Linux manual page" bash -c "! grep -q O_TMPFILE '$folder/korvane.html'"
  for text in README.txt convert.bat; do
    check "$zip: $text has lines, each ending in CR LF" \
      bash -c "[ \$(wc -l <'$folder/$text') -gt 10 ] && ! grep -qv \$'\\r\$' '$folder/$text'"
  done
  check "$zip: convert.bat is doc/convert.bat" cmp <(tr -d '\r' <"$folder/convert.bat") "$source_dir/doc/convert.bat"
  check "$zip: README.txt names convert.bat, the manual and the version" \
    bash -c "grep -q convert.bat '$folder/README.txt' && grep -q korvane.html '$folder/README.txt' &&
             grep -q \"^Korvane $version for Windows\" '$folder/README.txt'"
  # Each text names this ZIP's folder, never the other ZIP's, and never as
  # unpacked at a fixed place (C:\korvane-...): it may be anywhere.
  own=$(basename "$zip" .zip)
  case $own in *-win32) other=${own%-win32}-win64 ;; *) other=${own%-win64}-win32 ;; esac
  for text in README.txt korvane.html; do
    check "$text of $zip names the folder the ZIP unpacks to" grep -qF "$own" "$folder/$text"
    check "$text of $zip does not name the other ZIP's folder" bash -c "! grep -qF '$other' '$folder/$text'"
    check "$text of $zip puts the folder in no fixed place" bash -c "! grep -qE '[A-Za-z]:.$own' '$folder/$text'"
  done
  check "$zip: README.txt speaks of Windows alone" bash -c "! grep -qiwE 'linux|wine' '$folder/README.txt'"
  for example in "$source_dir"/examples/*.pid; do
    check "$zip holds examples/$(basename "$example") unchanged" cmp "$example" "$folder/examples/$(basename "$example")"
  done
  check "$zip holds nothing else" \
    test "$(cd "$folder" && find . -type f | sort | tr '\n' ' ')" = \
    "$( (printf './%s\n' korvane.exe korvane.com korvane.html README.txt convert.bat; cd "$source_dir" && ls examples/*.pid | sed 's|^|./|') | sort | tr '\n' ' ')"
  rm -rf "$unpacked"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
