# The 32-bit Windows build, the one that ships: it runs on 32- and 64-bit Windows.
set(KORVANE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
