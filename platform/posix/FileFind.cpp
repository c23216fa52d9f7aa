#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/FileFind.h"
#include "platform/FileSystem.h"
#include "platform/posix/HeldFolders.h"

bool CFileFind::ListNames(const std::string& pattern, std::vector<std::string>& names) {
  // A held folder is listed through its own descriptor (a copy, which the
  // listing closes); "/*.pid" lists the root directory, a pattern without
  // "/" the current one.
  std::string name;
  const int folder = FolderOf(pattern, name);
  const int fd = folder == AT_FDCWD ? ::open(DirectoryOf(pattern).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                    : ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return false;
  }
  for (;;) {
    // readdir() says an error and the end alike with a null result; only
    // errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) {
    names.clear();
    return false;
  }
  return true;
}
