#!/usr/bin/env bash
# Installs, with apt-get, whatever of the build's needs this machine lacks.
set -euo pipefail

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
# Wanted but not needed (the tests that use them skip without them): groff
# checks the manual page, dpkg-shlibdeps gives the Debian package its library
# versions, lintian checks the package, and libfuse3 (found with pkg-config)
# builds the file system that refuses owners and permission bits.
wanted=()
command -v groff >/dev/null || wanted+=(groff-base)
command -v dpkg-shlibdeps >/dev/null || wanted+=(dpkg-dev)
command -v lintian >/dev/null || wanted+=(lintian)
command -v pkg-config >/dev/null || wanted+=(pkg-config)
[ -f /usr/include/fuse3/fuse.h ] || wanted+=(libfuse3-dev)

[ ${#missing[@]} -gt 0 ] || [ ${#wanted[@]} -gt 0 ] || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
install() { DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"; }
$sudo apt-get update -qq || [ ${#missing[@]} -eq 0 ]
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  install "${missing[@]}"
fi
if [ ${#wanted[@]} -gt 0 ]; then
  echo "installing: ${wanted[*]}"
  install "${wanted[@]}" || echo "could not install ${wanted[*]}; going on without"
fi
