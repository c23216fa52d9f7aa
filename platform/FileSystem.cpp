#include "platform/FileSystem.h"

#include <atomic>

#include "platform/Path.h"

namespace {

std::atomic<FileSystem*> installed{nullptr};

}  // namespace

FileSystem& CurrentFileSystem() {
  FileSystem* fileSystem = installed.load();
  return fileSystem != nullptr ? *fileSystem : SystemFileSystem();
}

FileSystem* SetFileSystem(FileSystem* fileSystem) { return installed.exchange(fileSystem); }

std::string DirectoryOf(const std::string& path) {
  const size_t nameStart = NameStart(path);
  return nameStart == 0 ? "." : path.substr(0, nameStart);
}
