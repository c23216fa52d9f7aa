#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/FileFind.h"
#include "platform/FileSystem.h"
#include "platform/posix/HeldFolders.h"

bool CFileFind::ListNames(const std::string& pattern, std::vector<std::string>& names) {
  // The folder is listed through its held descriptor (a copy, which the
  // listing closes), held here for the listing where nobody holds it yet;
  // "/*.pid" lists the root directory, a pattern without "/" the current one.
  const std::string key = DirectoryOf(pattern);
  const int folder = HoldFolder(key);
  if (folder < 0) return false;
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ReleaseFolder(key);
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
