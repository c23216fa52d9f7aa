# The Windows tests, run under wine (tests/windows/wine-run.sh, the build's
# cross-compiling emulator): the portable unit tests, the built program end
# to end, and the batch files. Each skips, with a message, where wine cannot
# run the build.

# GoogleTest from Debian's sources, built with the same cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The portable unit tests, and those of the Windows file system seam itself.
add_executable(korvane_tests ${KORVANE_PORTABLE_TESTS} windows/FileSystemTest.cpp)
target_link_libraries(korvane_tests PRIVATE korvane_core korvane_memory_streams gtest gtest_main)
target_include_directories(korvane_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(korvane_tests korvane)

add_test(NAME Windows.UnitTests COMMAND korvane_tests)
# Holds a file open without sharing, standing in for another program.
add_executable(HoldFile windows/HoldFile.cpp)
# Sets and shows a file's attributes and creation time.
add_executable(FileAttributes windows/FileAttributes.cpp)
# Looks at a run's temporary file while it is written, as another program may.
add_executable(PeekTemporary windows/PeekTemporary.cpp)
# Reads the text of a message box on the screen.
add_executable(BoxText windows/BoxText.cpp)
# Appends to every file of a folder as cmd's ">>" does, and tells what
# became of its edits.
add_executable(Appender windows/Appender.cpp)
# Tells the 8.3 short name of a file.
add_executable(ShortName windows/ShortName.cpp)

add_test(NAME Windows.EndToEnd
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/EndToEndTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> ${CMAKE_SOURCE_DIR} $<TARGET_FILE:HoldFile> $<TARGET_FILE:FileAttributes>)
# Folders and names as typed in the ANSI code pages of other countries (1252,
# 1250, the double-byte 932): a bare drive, letters the code page lacks,
# second bytes that look like "\" or "|", the path limit, "\\?\" paths.
add_test(NAME Windows.CodePages
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/CodePageTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> ${CMAKE_SOURCE_DIR})
# Nothing of the user's removed, an output private from its first byte, and
# the output-file message for an output another program holds.
add_test(NAME Windows.PrivateOutput
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/PrivateOutputTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> $<TARGET_FILE:HoldFile> $<TARGET_FILE:FileAttributes> $<TARGET_FILE:PeekTemporary>)
# convert.bat and every batch example of the Windows manual, under wine's cmd.
add_test(NAME Windows.BatchFiles
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/BatchFileTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> ${CMAKE_BINARY_DIR}/doc)
# The same corpus through the Linux build (built beforehand in build/) and
# this one: the same bytes out, the same messages.
add_test(NAME Windows.Differential
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/DifferentialTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> ${CMAKE_SOURCE_DIR}/build/korvane ${CMAKE_SOURCE_DIR})
# Messages shown in real boxes, on a virtual X server.
add_test(NAME Windows.MessageBox
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/MessageBoxTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> ${CMAKE_CURRENT_BINARY_DIR}/message-box $<TARGET_FILE:BoxText>)
# In-place runs ended by Ctrl+C and by a kill at random moments: every name
# holds its old or its new bytes; what a kill leaves, the next run removes.
add_test(NAME Windows.ForcedEnd
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/ForcedEndTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> $<TARGET_FILE:FileAttributes> $<TARGET_FILE:HoldFile>)
# In-place runs beside a program that appends to every file, and beside
# cmd's ">>": no edit is lost.
add_test(NAME Windows.InPlaceEdits
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/InPlaceEditTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> $<TARGET_FILE:Appender>)
# Each output under its input's own name: never a file reached through its
# 8.3 short name or its name in another letter case.
add_test(NAME Windows.Aliases
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/AliasTest.sh ${CMAKE_SYSTEM_PROCESSOR}
          $<TARGET_FILE:korvane> ${CMAKE_SOURCE_DIR} $<TARGET_FILE:ShortName>)
set_tests_properties(Windows.UnitTests Windows.EndToEnd Windows.CodePages Windows.PrivateOutput Windows.BatchFiles Windows.Differential
  Windows.MessageBox Windows.ForcedEnd Windows.InPlaceEdits Windows.Aliases
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)
