#include "platform/DeleteFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/HeldFolders.h"

// Through the held folder of `path`, where it is held.
bool DeleteFileA(const std::string& path) {
  std::string name;
  const int folder = FolderOf(path, name);
  return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
}
