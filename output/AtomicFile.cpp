#include "output/AtomicFile.h"

#include "output/OutputAttributes.h"
#include "platform/SignalCleanup.h"
#include "output/TemporaryName.h"

namespace {

// Gathered bytes are handed to the file in pieces of this size.
constexpr size_t kDrainSize = 1 << 20;

}  // namespace

AtomicFile::AtomicFile(const std::string& path, const FileFacts& input, FileSystem& fileSystem)
    : TextOutput(kDrainSize), fileSystem_(fileSystem), path_(path), input_(input) {
  if (!fileSystem_.MayReplace(path, input, target_)) return;
  attributes_ = ChooseOutputAttributes(target_, input, fileSystem_.CreationMask());
  if (target_.standing == FileSystem::Standing::kNothing) {
    file_ = fileSystem_.CreateUnnamed(DirectoryOf(path));
    unnamed_ = is_open();
    if (unnamed_) return;
  }
  CreateTemporaryFile();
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

AtomicFile::~AtomicFile() {
  Discard();
  const FileSystem::Handle replaced = TakeReplaced();
  if (replaced != FileSystem::kNoFile) fileSystem_.Release(replaced);
}

bool AtomicFile::Drain(std::string_view bytes) {
  if (!is_open() || !fileSystem_.Write(file_, bytes)) return false;
  written_ += bytes.size();
  return true;
}

bool AtomicFile::DrainZeros(uint64_t count) { return is_open() && fileSystem_.WriteZeros(file_, count); }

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
  const bool written = Flush();
  ReleaseBuffer();
  finished_ = written && fileSystem_.Finish(file_, attributes_);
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
  return unnamed_ ? LinkUnnamedFile() : RenameIntoPlace();
}

bool AtomicFile::RenameIntoPlace() {
  if (!fileSystem_.Rename(temporaryPath_, path_, target_.isInput ? &input_ : nullptr)) {
    targetTaken_ = target_.isInput && !fileSystem_.Names(path_, input_);
    Discard();
    return false;
  }
  ForgetRemoveOnSignal(temporaryPath_);
  temporaryPath_.clear();
  return true;
}

// Where the link fails, a file may have taken the path since it was found
// free: the output then gets a temporary name and replaces it.
bool AtomicFile::LinkUnnamedFile() {
  bool linked = fileSystem_.Link(file_, path_);
  for (unsigned attempt = 0; !linked && attempt < 100; ++attempt) {
    temporaryPath_ = TemporaryPathBeside(path_, attempt, fileSystem_.LongestPath());
    bool named = false;
    CreateRemovedOnSignal(temporaryPath_, [&] { return named = fileSystem_.Link(file_, temporaryPath_); });
    if (named) linked = RenameIntoPlace();
    temporaryPath_.clear();
    if (named) break;
  }
  if (!linked) {
    Discard();
    return false;
  }
  // Its bytes are on disk since the sync before: what closing reports no
  // longer matters.
  fileSystem_.Close(file_);
  file_ = FileSystem::kNoFile;
  return true;
}

FileSystem::Handle AtomicFile::TakeReplaced() {
  const FileSystem::Handle held = target_.held;
  target_.held = FileSystem::kNoFile;
  return held;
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
