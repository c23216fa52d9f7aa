#!/usr/bin/env bash
# Installs, with apt-get, whatever of these this machine lacks:
#   deps.sh          what building the program needs: cmake, g++, make
#   deps.sh --test   that and what the whole test suite needs
# Quietly: one line per step, apt-get's output in a log that is shown only
# when a step fails. Installing needs root, or sudo.
set -euo pipefail

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
if [ "${1:-}" = "--test" ]; then
  # GoogleTest for the unit and end-to-end tests; groff checks the manual
  # pages, dpkg-shlibdeps gives the Debian package its library versions and
  # lintian checks it; libfuse3 (found with pkg-config) builds the tests' file
  # system, which fuse3 mounts; the ownership and fault tests set and read
  # ACLs (acl) and extended attributes (attr) and trace system calls (strace);
  # the stick tests make FAT and exFAT images (dosfstools, exfatprogs) and
  # mount them (fusefat, exfat-fuse).
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  command -v groff >/dev/null || missing+=(groff-base)
  command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
  command -v lintian >/dev/null || missing+=(lintian)
  command -v pkg-config >/dev/null || missing+=(pkg-config)
  [ -f /usr/include/fuse3/fuse.h ] || missing+=(libfuse3-dev)
  command -v fusermount3 >/dev/null || missing+=(fuse3)
  command -v setfacl >/dev/null || missing+=(acl)
  command -v setfattr >/dev/null || missing+=(attr)
  command -v strace >/dev/null || missing+=(strace)
  PATH="$PATH:/usr/sbin:/sbin" command -v mkfs.vfat >/dev/null || missing+=(dosfstools)
  PATH="$PATH:/usr/sbin:/sbin" command -v mkfs.exfat >/dev/null || missing+=(exfatprogs)
  command -v fusefat >/dev/null || missing+=(fusefat)
  PATH="$PATH:/usr/sbin:/sbin" command -v mount.exfat-fuse >/dev/null || missing+=(exfat-fuse)
fi
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "installing ${missing[*]} needs root: run this as root, or install sudo"; exit 1; }
  sudo=sudo
fi
log=$(mktemp /tmp/korvane-deps.XXXXXX.log)
. "$(dirname "$0")/step.sh"
# Another install may hold apt's lock for a while; apt-get waits for it.
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
step "updating the package lists" apt update
step "installing ${missing[*]}" apt install -y --no-install-recommends "${missing[@]}"
rm -f "$log"
