# The Debian package, made with `cpack -G DEB` in the build directory. Name,
# version and one-line description come from project().
set(KORVANE_PACKAGE_CONTACT "Korvane developers <korvane@example.com>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${KORVANE_PACKAGE_CONTACT}")
# The package's own revision, after the program's version: 1.0.0-1 is the
# first package of 1.0.0. It makes the package one of a separately released
# program, whose Debian changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION "\
Korvane rewrites every .pid file of an input directory into PID version 1.1
and writes it under the same name into an output directory, which may be the
input directory itself. Each output replaces its path only once it was written
whole. See korvane(1).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The library versions the binary needs are read from it when the Debian tool
# for that is at hand; without it, the packages it links against are named.
find_program(KORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# The Debian changelog, the copyright file and the compressed manual page are
# added to the staged files by a script CPack runs before it builds the
# package; a plain `cmake --install` installs the program and the page alone.
find_program(KORVANE_GZIP gzip)
set(KORVANE_DEBIAN_DIR "${CMAKE_BINARY_DIR}/debian")
set(KORVANE_DEBIAN_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
# The time of the configuration, or SOURCE_DATE_EPOCH where that is set.
string(TIMESTAMP KORVANE_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/debian/changelog.in "${KORVANE_DEBIAN_DIR}/changelog.Debian" @ONLY)
configure_file(cmake/debian/Staging.cmake.in "${KORVANE_DEBIAN_DIR}/Staging.cmake" @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${KORVANE_DEBIAN_DIR}/Staging.cmake")

include(CPack)
