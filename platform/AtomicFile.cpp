#include "platform/AtomicFile.h"

#include "platform/SignalCleanup.h"
#include "platform/TemporaryName.h"

namespace {

// Gathered bytes are handed to the file in pieces of this size.
constexpr size_t kDrainSize = 1 << 20;

}  // namespace

AtomicFile::AtomicFile(const std::string& path, FileSystem& fileSystem)
    : TextOutput(kDrainSize), fileSystem_(fileSystem), path_(path) {
  if (!fileSystem_.MayReplace(path)) return;
  bool exists = true;
  for (unsigned attempt = 0; attempt < 100 && exists; ++attempt) {
    temporaryPath_ = TemporaryPathBeside(path, attempt, fileSystem_.LongestPath());
    CreateRemovedOnSignal(temporaryPath_, [&] {
      file_ = fileSystem_.CreateNew(temporaryPath_, exists);
      return is_open();
    });
  }
  if (!is_open()) temporaryPath_.clear();
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Drain(std::string_view bytes) {
  if (!is_open() || !fileSystem_.Write(file_, bytes)) return false;
  written_ += bytes.size();
  return true;
}

void AtomicFile::Discard() {
  if (is_open()) fileSystem_.Abandon(file_);
  file_ = FileSystem::kNoFile;
  if (temporaryPath_.empty()) return;
  fileSystem_.Remove(temporaryPath_);
  ForgetRemoveOnSignal(temporaryPath_);
  temporaryPath_.clear();
}

bool AtomicFile::Finish() {
  if (!is_open()) return false;
  const bool written = Flush();
  ReleaseBuffer();
  finished_ = fileSystem_.Finish(file_, path_) && written;
  file_ = FileSystem::kNoFile;
  if (!finished_) Discard();
  return finished_;
}

bool AtomicFile::Replace() {
  if (!finished_ || temporaryPath_.empty()) return false;
  if (!fileSystem_.Rename(temporaryPath_, path_)) {
    Discard();
    return false;
  }
  ForgetRemoveOnSignal(temporaryPath_);
  temporaryPath_.clear();
  return true;
}

bool AtomicFile::Commit() {
  const std::string directory = DirectoryOf(path_);
  if (!Finish()) return false;
  if (!fileSystem_.SyncAll(directory)) {
    Discard();
    return false;
  }
  return Replace() && fileSystem_.SyncDirectory(directory);
}
