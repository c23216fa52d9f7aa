#!/usr/bin/env bash
# Builds the Debian package into a temporary directory and checks its fields
# and contents, that the program in it runs, and that lintian finds no error
# and no warning in it. The package is built as someone with umask 002 would
# build it, from a copy of the source tree whose files are group-writable:
# its modes must not depend on those. Exits 77 (a skip for CTest) when
# dpkg-deb is not installed, and after every other check when lintian is not.
# Arguments: cpack, build directory, bin and man directories, project version
# and description.
set -euo pipefail
cpack=$1 build=$2 bindir=$3 mandir=$4 version=$5 description=$6
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cmake=$(dirname "$cpack")/cmake

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is not installed; the Debian package was not checked"
  exit 77
fi
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program alone, in a tree of modes 0664 and 0775 built with umask 002.
umask 002
tree=$work/tree
mkdir "$tree"
(cd "$source_dir" && tar --exclude=./.git --exclude='./build*' -cf - .) | tar -xf - -C "$tree"
chmod -R g+w "$tree"
"$cmake" -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$work/build.log" 2>&1 &&
  "$cmake" --build "$tree/build" -j2 >>"$work/build.log" 2>&1 ||
  fail "building from a group-writable tree with umask 002:"$'\n'"$(cat "$work/build.log")"
(cd "$tree/build" && "$cpack" -G DEB -B "$work" >/dev/null)
build=$tree/build
packages=("$work"/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made: ${packages[*]}"
package=${packages[0]}
revision=1  # The package's own revision, after the program's version.
[ "$(basename "$package")" = "korvane_${version}-${revision}_$(dpkg --print-architecture).deb" ] ||
  fail "named $(basename "$package")"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = korvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-$revision" ] || fail "Version: $(field Version)"
[ "$(field Description | head -n 1)" = "$description" ] || fail "Description: $(field Description)"
for library in libc6 libstdc++6; do
  grep -q "\\b$library\\b" <<<"$(field Depends)" || fail "Depends: $(field Depends) lacks $library"
done

contents=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$(printf './usr/%s\n' "$bindir/korvane" "$mandir/man1/korvane.1.gz" share/doc/korvane/copyright \
  share/doc/korvane/changelog.Debian.gz share/lintian/overrides/korvane | sort)
[ "$contents" = "$expected" ] || fail "the package holds"$'\n'"$contents"
dpkg-deb -x "$package" "$work/root"
doc=$work/root/usr/share/doc/korvane
gzip -dc "$work/root/usr/$mandir/man1/korvane.1.gz" | cmp "$build/doc/korvane.1" - ||
  fail "the packaged manual page is not the built one"
head -n 1 < <(gzip -dc "$doc/changelog.Debian.gz") | grep -qx "korvane ($version-$revision) unstable; urgency=medium" ||
  fail "the changelog does not begin with version $version-$revision"
grep -q "All rights reserved" "$doc/copyright" || fail "the copyright file does not say what may be done"
message=$("$work/root/usr/$bindir/korvane" 2>&1)
[ "$message" = "Korvane: command line expected!" ] || fail "the packaged program said: $message"
[ "$("$work/root/usr/$bindir/korvane" --version)" = "korvane $version" ] || fail "the packaged program has another version"

modes=$(dpkg-deb -c "$package" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/')
[ -z "$modes" ] || fail "modes other than 0755 and 0644:"$'\n'"$modes"

if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (scripts/deps.sh --test installs it); the package was checked without it"
  exit 77
fi
# As root (CI), lintian must be told that this is meant.
findings=$(lintian --allow-root --fail-on error,warning "$package" 2>&1) || fail "lintian:"$'\n'"$findings"
echo "Debian package $(basename "$package") is sound"
