/*
 * Deletes a file by path, and counts a file already gone as deleted.
 */
#include <windows.h>

#include "system/DeleteFile.h"

bool DeleteFileA(const std::string& path) {
  return ::DeleteFileA(path.c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}
