#include "output/AtomicFile.h"

#include "output/OutputAttributes.h"
#include "output/PutInPlace.h"
#include "output/RunFolder.h"
#include "output/SignalCleanup.h"
#include "output/TemporaryName.h"
#include "output/WriteBehind.h"
#include "output/ZeroRuns.h"
#include "platform/Path.h"

namespace {

// Gathered bytes are handed to the file in pieces of this size.
constexpr size_t kDrainSize = 1 << 20;

// Pieces of this size and more are a large output's: the write-behind
// starts their write-out.
constexpr size_t kLargePiece = size_t{512} << 10;

}  // namespace

AtomicFile::AtomicFile(const Folder& folder, const Folder& run, const std::string& name, const FileFacts& input,
                       FileSystem& fileSystem)
    : TextOutput(kDrainSize), fileSystem_(fileSystem), folder_(&folder), run_(&run), name_(name), input_(input) {
  Open();
}

AtomicFile::AtomicFile(const std::string& path, const FileFacts& input, FileSystem& fileSystem)
    : TextOutput(kDrainSize),
      fileSystem_(fileSystem),
      ownFolder_(std::make_unique<Folder>(FolderTextOf(path))),
      folder_(ownFolder_.get()),
      name_(path.substr(NameStart(path))),
      input_(input) {
  ownRun_ = RunFolder::Make(fileSystem_, *ownFolder_);
  run_ = ownRun_ ? &ownRun_->folder() : nullptr;
  if (run_ != nullptr) Open();
}

void AtomicFile::Open() {
  if (!folder_->is_open() || !fileSystem_.MayReplace(*folder_, name_, input_, target_)) return;
  // A file made in a private run folder (which has none) inherits no ACL;
  // one made in the output folder itself may.
  target_.attributes.aclInherited = run_->within() == nullptr;
  attributes_ = ChooseOutputAttributes(target_, input_, fileSystem_.CreationMask());
  if (target_.standing == FileSystem::Standing::kNothing) {
    file_ = fileSystem_.CreateUnnamed(*run_);
    unnamed_ = is_open();
    if (unnamed_) return;
  }
  CreateTemporaryFile();
}

void AtomicFile::CreateTemporaryFile() {
  bool exists = true;
  for (unsigned attempt = 0; attempt < 100 && exists; ++attempt) {
    const std::string path = TemporaryPathBeside(run_->PathOf(name_), attempt, fileSystem_.LongestPath());
    temporaryName_ = path.substr(NameStart(path));
    CreateRemovedOnSignal(*run_, temporaryName_, [&] {
      file_ = fileSystem_.CreateNew(*run_, temporaryName_, exists);
      return is_open();
    });
  }
  if (!is_open()) temporaryName_.clear();
}

AtomicFile::~AtomicFile() {
  Discard();
  const FileSystem::Handle replaced = TakeReplaced();
  if (replaced != FileSystem::kNoFile) fileSystem_.Release(replaced);
}

// A large output (one drained in large pieces) starts on its way to the
// disk while the rest of it is still being written, so that the sync after
// it has less to wait for, and what is on the disk leaves the page cache a
// little later. Without that, every byte of a file of gigabytes would take
// a page of memory never used before, which costs more than the writing
// itself (on a virtual machine, the host provides each such page as it is
// first touched); dropped pages are taken again by the next bytes. The
// write-behind thread does both, so that this one goes on converting.
bool AtomicFile::Drain(std::string_view bytes) {
  if (!is_open() || !WriteLeavingHoles(fileSystem_, file_, bytes)) return false;
  written_ += bytes.size();
  position_ += bytes.size();
  if (bytes.size() >= kLargePiece) OutputWrittenBehind(fileSystem_, file_, position_ - bytes.size(), bytes.size());
  return true;
}

bool AtomicFile::DrainZeros(uint64_t count) {
  if (!is_open() || !fileSystem_.WriteZeros(file_, count)) return false;
  position_ += count;
  return true;
}

void AtomicFile::Discard() {
  if (is_open()) {
    ForgetOutputWrittenBehind(file_);
    fileSystem_.Abandon(file_);
  }
  file_ = FileSystem::kNoFile;
  if (temporaryName_.empty()) return;
  // A temporary file that cannot be removed now stays in the run folder,
  // whose end, or the next run's clean-up, removes it; the signal's removal
  // need not try it again.
  const Result removed = fileSystem_.Remove(*run_, temporaryName_);
  (void)removed.done();
  ForgetRemoveOnSignal(*run_, temporaryName_);
  temporaryName_.clear();
}

bool AtomicFile::Finish() {
  if (!is_open() || finished_) return false;
  const bool written = Flush();
  ReleaseBuffer();
  // Nothing more is written to it: no hint may reach another file that
  // takes its handle once it is closed.
  ForgetOutputWrittenBehind(file_);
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
  const bool moved = MoveRemovedOnSignal(*run_, temporaryName_, [&] {
    placed_ = PutInPlace(fileSystem_, *run_, temporaryName_, *folder_, name_, target_.isInput ? &input_ : nullptr);
    // What stays at the temporary name then is not the run's output (a file
    // another put at the input's name, or the replaced input itself): no
    // stop may remove it, nor may Discard.
    if (placed_.kept == Renamed::Kept::kInRunFolder) {
      ForgetRemoveOnSignal(*run_, temporaryName_);
      temporaryName_.clear();
    }
    return placed_.done();
  });
  if (!moved) {
    Discard();
    return false;
  }
  temporaryName_.clear();
  return true;
}

// Where the link fails, a file may have taken the name since it was found
// free: the output then gets a temporary name and replaces it.
bool AtomicFile::LinkUnnamedFile() {
  bool linked = fileSystem_.Link(file_, *folder_, name_).done();
  for (unsigned attempt = 0; !linked && attempt < 100; ++attempt) {
    const std::string path = TemporaryPathBeside(run_->PathOf(name_), attempt, fileSystem_.LongestPath());
    temporaryName_ = path.substr(NameStart(path));
    bool named = false;
    CreateRemovedOnSignal(*run_, temporaryName_,
                          [&] { return named = fileSystem_.Link(file_, *run_, temporaryName_).done(); });
    if (named) linked = RenameIntoPlace();
    temporaryName_.clear();
    if (named) break;
  }
  if (!linked) {
    Discard();
    return false;
  }
  // Its bytes are on disk since the sync before: what closing reports no
  // longer matters.
  (void)fileSystem_.Close(file_);
  file_ = FileSystem::kNoFile;
  return true;
}

FileSystem::Handle AtomicFile::TakeReplaced() {
  const FileSystem::Handle held = target_.held;
  target_.held = FileSystem::kNoFile;
  return held;
}

bool AtomicFile::Commit() {
  bool committed = Finish();
  if (committed && !fileSystem_.SyncAll(*run_)) {
    Discard();
    committed = false;
  }
  committed = committed && Replace() && fileSystem_.SyncDirectory(*run_);
  // A file on its own is done with the run folder it made: nothing of it
  // is left in the folder.
  if (ownRun_) {
    Discard();
    run_ = folder_;
    ownRun_.reset();
  }
  return committed;
}
