# The Debian package, made with `cpack -G DEB` in the build directory. Name,
# version and one-line description come from project().
set(KORVANE_PACKAGE_CONTACT "Korvane developers <korvane@example.com>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${KORVANE_PACKAGE_CONTACT}")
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

include(CPack)
