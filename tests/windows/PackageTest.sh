#!/usr/bin/env bash
# Checks each Windows ZIP made by scripts/windows-build.sh: one folder with
# korvane.exe (a GUI-subsystem program of the build's architecture that needs
# no DLL beyond the system's), the manual as HTML and the examples.
# Usage: PackageTest.sh BUILD_DIR...
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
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
    *-win32.zip) format='PE32 executable (GUI) Intel 80386' objdump=i686-w64-mingw32-objdump ;;
    *) format='PE32+ executable (GUI) x86-64' objdump=x86_64-w64-mingw32-objdump ;;
  esac
  check "$zip holds korvane.exe, $format" grep -q "$format" <(file "$folder/korvane.exe")
  check "$zip: korvane.exe needs only system DLLs" \
    bash -c "! $objdump -p '$folder/korvane.exe' | grep 'DLL Name' | grep -viE 'kernel32|user32|msvcrt'"
  check "$zip holds the manual as HTML" grep -q 'PID FILE FORMAT' "$folder/korvane.html"
  for example in "$source_dir"/examples/*.pid; do
    check "$zip holds examples/$(basename "$example") unchanged" cmp "$example" "$folder/examples/$(basename "$example")"
  done
  check "$zip holds nothing else" \
    test "$(cd "$folder" && find . -type f | sort | tr '\n' ' ')" = \
    "$( (echo ./korvane.exe; echo ./korvane.html; cd "$source_dir" && ls examples/*.pid | sed 's|^|./|') | sort | tr '\n' ' ')"
  rm -rf "$unpacked"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
