#include "output/TemporaryFile.h"

#include "output/RunRecord.h"
#include "output/SecurityAtCreation.h"
#include "output/SignalCleanup.h"
#include "output/TemporaryName.h"
#include "system/Path.h"

std::unique_ptr<TemporaryFile> TemporaryFile::Create(FileSystem& fileSystem, const Folder& run, const std::string& name,
                                                     HeldBudget* unnamed, const OutputAttributes& attributes) {
  std::unique_ptr<TemporaryFile> made(new TemporaryFile(fileSystem, run, attributes));
  if (unnamed != nullptr) {
    made->file_ = fileSystem.CreateUnnamed(run);
    if (made->file_) {
      made->budget_ = unnamed;
    } else {
      unnamed->Return();
    }
  }
  if (!made->file_ && !made->Name(name, true)) return nullptr;
  return made;
}

void TemporaryFile::LetGo() {
  file_.reset();
  if (budget_ != nullptr) budget_->Return();
  budget_ = nullptr;
}

bool TemporaryFile::Name(const std::string& name, bool create) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string path = TemporaryPathBeside(run_.PathOf(name), attempt, fileSystem_.LongestPath());
    const std::string temporary = path.substr(NameStart(path));
    Result made = Result::Done();
    const bool named = CreateRemovedOnSignal(fileSystem_, run_, temporary, [&] {
      if (!RecordBeforeMaking(run_, temporary)) {
        made = Result::Failed("WriteFile", temporary, -1);
        return false;
      }
      if (create) {
        FileSystem::Created created = fileSystem_.CreateFor(run_, temporary, SecurityAtCreation(attributes_));
        file_ = std::move(created.file);
        made = created.result;
      } else {
        made = budget_->links().Link(*file_, run_, temporary);
      }
      return made.done();
    });
    if (named) {
      name_ = temporary;
      return true;
    }
    if (made.why() != Result::Why::kTaken) return false;
  }
  return false;
}

TemporaryFile::~TemporaryFile() { Remove(); }

void TemporaryFile::Remove() {
  if (!name_.empty()) {
    // A temporary file that cannot be removed now stays in the run folder,
    // whose end, or the next run's clean-up, removes it; the stop's removal
    // need not try it again.
    const Result removed = fileSystem_.Remove(run_, name_);
    (void)removed.done();
    ForgetRemoveOnSignal(run_, name_);
    name_.clear();
  }
  // Only now is it let go of: on Windows a running run holds its temporary
  // files until they are put in place or removed.
  LetGo();
}

Renamed TemporaryFile::Place(const Folder& folder, const std::string& name, const FileFacts* input,
                             FileSystem::Holding holding, bool onlyIfFree) {
  if (!file_) return Renamed();
  Renamed placed =
      unnamed() ? Link(folder, name, onlyIfFree) : Rename(folder, name, input, std::move(holding), onlyIfFree);
  if (placed.done()) {
    LetGo();
  } else {
    Remove();
  }
  return placed;
}

Renamed TemporaryFile::Rename(const Folder& folder, const std::string& name, const FileFacts* input,
                              FileSystem::Holding holding, bool onlyIfFree) {
  Renamed placed;
  MoveRemovedOnSignal(run_, name_, [&] {
    placed = onlyIfFree ? PutAtFreeName(fileSystem_, run_, name_, folder, name)
                        : PutInPlace(fileSystem_, run_, name_, folder, name, input, std::move(holding),
                                     [this] { LetGo(); });
    // What stays at the temporary name then is not the run's output (a file
    // another put at the input's name, or the replaced input itself): no
    // stop may remove it, nor may Remove.
    if (placed.kept == Renamed::Kept::kInRunFolder) {
      ForgetRemoveOnSignal(run_, name_);
      name_.clear();
    }
    return placed.done();
  });
  if (placed.done()) name_.clear();
  return placed;
}

// Where the link fails, a file may have taken the name since it was found
// free: the output then gets a temporary name and replaces it, but where
// the name is to be taken only while free.
Renamed TemporaryFile::Link(const Folder& folder, const std::string& name, bool onlyIfFree) {
  Renamed placed;
  const Result linked = budget_->links().Link(*file_, folder, name);
  if (linked) {
    placed.outcome = Renamed::Outcome::kDone;
  } else if (!(onlyIfFree && linked.why() == Result::Why::kTaken) && Name(name, false)) {
    placed = Rename(folder, name, nullptr, FileSystem::Holding(), false);
  } else {
    placed.cause = linked;
  }
  // Its bytes are on disk since the sync before: what closing reports no
  // longer matters.
  if (placed.done()) (void)file_->Close().done();
  return placed;
}
