/*
 * Default bodies for FileSystem's optional hooks, and the process-wide choice of file system, kept
 * in an atomic pointer where null means the system's own.
 */
#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<FileSystem*> installed{nullptr};

}  // namespace

bool FileSystem::WriteZeros(Handle file, uint64_t count) {
  static const std::string zeros(size_t{1} << 16, '\0');
  // Writes in pieces of at most 65536 bytes: a count of 150000 goes out as 65536, 65536 and 18928,
  // stopping at the first failed write.
  for (; count > 0; count -= std::min<uint64_t>(count, zeros.size())) {
    if (!Write(file, std::string_view(zeros.data(), static_cast<size_t>(std::min<uint64_t>(count, zeros.size()))))) {
      return false;
    }
  }
  return true;
}

void FileSystem::WriteOut(Handle, uint64_t, uint64_t) {}

void FileSystem::DropCached(Handle, uint64_t, uint64_t) {}

bool FileSystem::LookAtFile(Handle, Entry&) { return false; }

FileSystem& CurrentFileSystem() {
  FileSystem* fileSystem = installed.load();
  return fileSystem != nullptr ? *fileSystem : SystemFileSystem();
}

FileSystem* SetFileSystem(FileSystem* fileSystem) { return installed.exchange(fileSystem); }
