# The 32-bit x86 Linux build (scripts/test-32bit.sh): the system's g++ with
# -m32 and the 32-bit C and C++ libraries (Debian: g++-multilib); its
# programs and tests run through qemu-i386 (Debian: qemu-user), which loads
# those libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
# No 64-bit library may be found for it: pkg-config looks at 32-bit ones only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/lib32/pkgconfig)
