#include "platform/posix/HeldFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/FileSystem.h"
#include "platform/Folder.h"
#include "platform/Path.h"

namespace {

struct Held {
  int fd = -1;
  size_t holds = 0;
};

std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<std::string, Held>& Folders() {
  static auto* folders = new std::map<std::string, Held>;
  return *folders;
}

}  // namespace

int HoldFolder(const std::string& key) {
  const std::lock_guard<std::mutex> lock(Lock());
  Held& held = Folders()[key];
  if (held.holds == 0) {
    // The one look-up by name: the folder as the command line gives it, when
    // the run starts (ConvertDirectory holds both folders for the whole run,
    // so later holds only count). Every later step goes through this
    // descriptor.
    int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(key.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      Folders().erase(key);
      errno = error;
      return -1;
    }
    held.fd = fd;
  }
  ++held.holds;
  return held.fd;
}

void ReleaseFolder(const std::string& key) {
  const std::lock_guard<std::mutex> lock(Lock());
  const auto held = Folders().find(key);
  if (held == Folders().end() || --held->second.holds > 0) return;
  ::close(held->second.fd);
  Folders().erase(held);
}

int FolderOf(const std::string& path, std::string& name) {
  const size_t nameStart = NameStart(path);
  {
    const std::lock_guard<std::mutex> lock(Lock());
    const auto held = Folders().find(path.substr(0, nameStart));
    if (nameStart > 0 && held != Folders().end()) {
      name = path.substr(nameStart);
      return held->second.fd;
    }
  }
  name = path;
  return AT_FDCWD;
}

HeldFolder::HeldFolder(const std::string& directory) : key_(JoinPath(directory, "")) {
  open_ = HoldFolder(key_) >= 0;
}

HeldFolder::~HeldFolder() {
  if (open_) ReleaseFolder(key_);
}
