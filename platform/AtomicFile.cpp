#include "platform/AtomicFile.h"

#include "platform/SignalCleanup.h"
#include "platform/TemporaryName.h"

namespace {

// Gathered bytes are handed to the file in pieces of this size.
constexpr size_t kDrainSize = 1 << 20;

}  // namespace

AtomicFile::AtomicFile(const std::string& path, FileSystem& fileSystem, SpareFiles* spares)
    : TextOutput(kDrainSize), fileSystem_(fileSystem), path_(path), spares_(spares) {
  if (!fileSystem_.MayReplace(path, standing_)) return;
  if (spares_ && standing_ == FileSystem::Standing::kFile && WriteOverSpare()) return;
  if (standing_ == FileSystem::Standing::kNothing) {
    file_ = fileSystem_.CreateUnnamed(DirectoryOf(path));
    unnamed_ = is_open();
    if (unnamed_) return;
  }
  CreateTemporaryFile();
}

// Takes one spare; one that may not be reused is removed, as replacing its
// path would have removed it.
bool AtomicFile::WriteOverSpare() {
  const std::string spare = spares_->Take();
  if (spare.empty()) return false;
  file_ = fileSystem_.Reuse(spare, path_);
  if (!is_open()) {
    spares_->Remove(spare);
    return false;
  }
  temporaryPath_ = spare;  // Registered for removal on a signal since it was created.
  reused_ = true;
  return true;
}

void AtomicFile::CreateTemporaryFile() {
  bool exists = true;
  for (unsigned attempt = 0; attempt < 100 && exists; ++attempt) {
    temporaryPath_ = TemporaryPathBeside(path_, attempt, fileSystem_.LongestPath());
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
  if (!is_open() || finished_) return false;
  const bool written = Flush() && (!reused_ || fileSystem_.Truncate(file_, written_));
  ReleaseBuffer();
  finished_ = fileSystem_.Finish(file_, path_, standing_) && written;
  // A named file is closed now; an unnamed one stays open to be linked.
  if (finished_ && !unnamed_) {
    finished_ = fileSystem_.Close(file_);
    file_ = FileSystem::kNoFile;
  }
  if (!finished_) Discard();
  return finished_;
}

bool AtomicFile::Replace() {
  if (!finished_) return false;
  finished_ = false;
  if (unnamed_) return LinkUnnamedFile();
  // The temporary path then holds the replaced file, still registered for
  // removal on a signal.
  swappedOut_ = spares_ && standing_ == FileSystem::Standing::kFile && fileSystem_.Exchange(temporaryPath_, path_);
  if (swappedOut_) return true;
  if (!fileSystem_.Rename(temporaryPath_, path_)) {
    Discard();
    return false;
  }
  ForgetRemoveOnSignal(temporaryPath_);
  temporaryPath_.clear();
  return true;
}

bool AtomicFile::LinkUnnamedFile() {
  if (!fileSystem_.Link(file_, path_)) {
    Discard();
    return false;
  }
  // Its bytes are on disk since the sync before: what closing reports no
  // longer matters.
  fileSystem_.Close(file_);
  file_ = FileSystem::kNoFile;
  return true;
}

void AtomicFile::KeepSwappedOut() {
  if (!swappedOut_) return;
  spares_->Add(temporaryPath_);
  temporaryPath_.clear();
  swappedOut_ = false;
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
