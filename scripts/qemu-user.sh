#!/usr/bin/env bash
# Brings Debian's qemu-user 10 from the stable release's backports into a
# folder of its own and prints the path of its qemu-i386: the emulator under
# which wine32 runs the 32-bit Windows build on a machine whose kernel runs
# no 32-bit code. The qemu of the stable release itself (7.2) cannot: it
# does not honour the addresses wine asks for.
#
#   qemu-user.sh [FOLDER]     (default: build-qemu-user in the source tree)
#
# The package is fetched with `apt-get download` and unpacked with
# `dpkg-deb -x` into FOLDER; nothing is installed and the system's apt
# sources stay as they are: the backports suite is named only in a private
# apt configuration under FOLDER, on the Debian mirror the system already
# uses, with Debian's archive keys. An unpacked qemu-i386 of version 10 or
# later in FOLDER is used again as it is. Everything but the path goes to
# standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath -m "${1:-build-qemu-user}")
qemu=$folder/usr/bin/qemu-i386

major() { "$1" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p'; }
if [ -x "$qemu" ] && [ "$(major "$qemu")" -ge 10 ] 2>/dev/null; then
  echo "$qemu"
  exit 0
fi

. /etc/os-release
codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
arch=$(dpkg --print-architecture)
# The mirror the system takes the release's main component from.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' 2>/dev/null |
  awk -v suite="$codename" '$2 == suite && $3 == "main" { print $1; exit }')
if [ -z "$mirror" ]; then
  echo "qemu-user.sh: apt has no source for $codename main; run apt-get update first" >&2
  exit 1
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$keyring" ] || { echo "qemu-user.sh: $keyring is missing (apt-get install debian-archive-keyring)" >&2; exit 1; }

apt_dir=$folder/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
echo "deb [signed-by=$keyring] $mirror $codename-backports main" >"$apt_dir/sources.list"
private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Architectures::=$arch"
  -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
echo "fetching qemu-user from $codename-backports into $folder" >&2
apt-get "${private[@]}" -q update >&2
(cd "$apt_dir" && apt-get "${private[@]}" -q download "qemu-user/$codename-backports" >&2)
rm -rf "$folder/usr"
# Of the package's 370 MB, only qemu-i386 (a static program) is kept.
dpkg-deb -x "$apt_dir"/qemu-user_*.deb "$apt_dir/unpacked"
mkdir -p "$folder/usr/bin"
mv "$apt_dir/unpacked/usr/bin/qemu-i386" "$qemu"
rm -rf "$apt_dir"
version=$(major "$qemu")
if [ -z "$version" ] || [ "$version" -lt 10 ]; then
  echo "qemu-user.sh: $codename-backports has qemu-i386 ${version:-of no version}; wine32 needs 10 or later" >&2
  exit 1
fi
echo "$qemu"
