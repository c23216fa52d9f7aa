# The Windows package, made with `cpack -G ZIP` in a Windows build directory:
# one folder that can be copied anywhere and run, holding korvane.exe, its
# console companion korvane.com, the examples, and (from doc/) the Windows
# manual korvane.html, the quick start README.txt and the example batch file
# convert.bat.
install(TARGETS korvane korvane_console RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION .)

set(CPACK_GENERATOR ZIP)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_STRIP_FILES ON)
include(CPack)
