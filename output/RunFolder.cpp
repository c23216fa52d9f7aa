#include "output/RunFolder.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "output/SignalCleanup.h"
#include "output/TemporaryName.h"
#include "output/Threads.h"

namespace {

// Whether `entry` is a folder as a run makes its own: this user's, entered
// by this user alone. A set-group-ID bit is what a parent folder passes on.
bool IsPrivate(const Entry& entry) { return entry.isFolder && entry.runners && (entry.mode & 05777) == 0700; }

// Removes from `folder` the files an ended run left there: named exactly as
// its temporary files, and proved left by the file system (RemoveLeftover).
// Anything else stays, and in a run folder keeps the folder.
void RemoveLeftovers(FileSystem& fileSystem, const Folder& folder) {
  std::vector<std::string> names;
  // A folder that cannot be listed keeps what is in it.
  const bool whole = fileSystem.List(folder, [&](std::string_view name, FileSystem::Listed listed) {
    if ((listed == FileSystem::Listed::kFile || listed == FileSystem::Listed::kUnknown) && IsTemporaryName(name)) {
      names.emplace_back(name);
    }
  });
  // What cannot be proved a leftover, or removed, stays, and keeps its
  // folder: nothing is removed on a guess.
  if (!whole) return;
  for (const std::string& name : names) {
    const Result removed = fileSystem.RemoveLeftover(folder, name);
    (void)removed.done();
  }
}

// Removes the folder `name` of `within`, open as `opened`, while the name is
// still that folder, and only where it is empty.
void RemoveFolder(FileSystem& fileSystem, const Folder& within, const Folder& opened, const std::string& name) {
  Entry held;
  Entry named;
  if (fileSystem.Look(opened, held) && fileSystem.LookAt(within, name, named) && held.SameFile(named)) {
    // A folder that is not empty (something stayed in it) stays.
    const Result removed = fileSystem.RemoveFolder(within, name);
    (void)removed.done();
  }
}

// Removes what a run that has ended left in the folder `name` of `output`:
// only where it is this user's private folder, the one `seen` by a look
// without following, and no run holds its lock any longer.
void RemoveIfEnded(FileSystem& fileSystem, const Folder& output, const std::string& name, const Entry& seen) {
  const std::unique_ptr<Folder> folder = fileSystem.OpenFolder(output, name);
  Entry opened;
  if (folder && fileSystem.Look(*folder, opened) && IsPrivate(opened) && opened.SameFile(seen) &&
      fileSystem.TryLock(*folder)) {
    RemoveLeftovers(fileSystem, *folder);
    RemoveFolder(fileSystem, output, *folder, name);
  }
}

// Names looked at by one thread before the looks are spread over more.
constexpr size_t kLooksPerThread = 4096;

// Calls `look(i)` for i below `count`, spread over up to as many threads as
// the machine has cores: a look is one system call, which is most of what
// many candidates cost, and looks at different names do not wait for each
// other.
template <typename Look>
void SpreadOverCores(size_t count, Look look) {
  std::atomic<size_t> next{0};
  const auto take = [&] {
    for (size_t i = next++; i < count; i = next++) look(i);
  };
  RunOnThreads(static_cast<unsigned>(std::min<size_t>(std::thread::hardware_concurrency(), count / kLooksPerThread)),
               take);
}

// Candidates gathered before they are looked at: enough to keep every core
// busy, few enough that a folder of millions costs no more memory than
// this.
constexpr size_t kCandidatesAtOnce = 16384;

// Goes once through every entry of `output`. An entry is looked at only
// where its name has the form of a run folder, and opened only where one
// look without following shows this user's private folder: other users'
// decoys cost a look each, and cannot hide a folder behind them.
void RemoveEndedRuns(FileSystem& fileSystem, const Folder& output) {
  std::vector<std::string> candidates;
  const auto lookAtCandidates = [&] {
    SpreadOverCores(candidates.size(), [&](size_t i) {
      Entry seen;
      if (fileSystem.LookAt(output, candidates[i], seen) && IsPrivate(seen)) {
        RemoveIfEnded(fileSystem, output, candidates[i], seen);
      }
    });
    candidates.clear();
  };
  const bool whole = fileSystem.List(output, [&](std::string_view name, FileSystem::Listed listed) {
    if ((listed != FileSystem::Listed::kFolder && listed != FileSystem::Listed::kUnknown) || !IsRunFolderName(name)) {
      return;
    }
    candidates.emplace_back(name);
    if (candidates.size() == kCandidatesAtOnce) lookAtCandidates();
  });
  // An output folder that cannot be listed (one the run may write into but
  // not read) keeps the ended runs it holds; making the run's own folder
  // there tells whether it can be used.
  if (!whole) return;
  lookAtCandidates();
}

// Opens the folder `name` just made in `output` and makes sure it is that
// folder before anything is changed in it or put in it: this user's, with
// the mode it was made with, one link from its parent, empty, and locked by
// no other run. Only then is it made private (no set-group-ID bit a parent
// passed on, no ACL), so that the files made in it are private as well.
// nullptr where it is not the folder made (another took its name
// meanwhile); that one is left exactly as it was found.
std::unique_ptr<Folder> OpenMade(FileSystem& fileSystem, const Folder& output, const std::string& name) {
  std::unique_ptr<Folder> folder = fileSystem.OpenFolder(output, name);
  if (!folder) return nullptr;
  bool empty = true;
  Entry made;
  // The mode asked for was 0700; a default ACL of the parent may have taken
  // bits of the owner's away, never given any to others.
  bool ok = fileSystem.Look(*folder, made) && made.isFolder && made.runners && (made.mode & 05077) == 0 &&
            made.links == 2 && fileSystem.List(*folder, [&](std::string_view, FileSystem::Listed) { empty = false; }) &&
            empty && fileSystem.TryLock(*folder) && fileSystem.MakePrivate(*folder);
  // A folder removed between its making and its lock has no links left.
  ok = ok && fileSystem.Look(*folder, made) && made.links > 0;
  return ok ? std::move(folder) : nullptr;
}

}  // namespace

std::unique_ptr<RunFolder> RunFolder::Make(FileSystem& fileSystem, const Folder& output) {
  if (!output.is_open()) return nullptr;
  if (!fileSystem.PrivateRunFolders()) {
    RemoveLeftovers(fileSystem, output);
    return std::unique_ptr<RunFolder>(new RunFolder(fileSystem, output, nullptr, ""));
  }
  RemoveEndedRuns(fileSystem, output);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RunFolderName(attempt);
    std::unique_ptr<Folder> folder;
    FileSystem::Made made = FileSystem::Made::kFailed;
    // A signal that ends the run removes the folder once its files are gone.
    CreateRemovedOnSignal(
        output, name,
        [&] {
          made = fileSystem.MakeFolder(output, name);
          if (made == FileSystem::Made::kMade) folder = OpenMade(fileSystem, output, name);
          return folder != nullptr;
        },
        true);
    if (folder) return std::unique_ptr<RunFolder>(new RunFolder(fileSystem, output, std::move(folder), name));
    // Taken, or not the folder made: whatever stands at that name stays as
    // it is, and another name is tried.
    if (made == FileSystem::Made::kFailed) return nullptr;
  }
  return nullptr;
}

RunFolder::~RunFolder() {
  if (!own_) return;
  RemoveLeftovers(fileSystem_, *own_);
  // Forgotten by the signal clean-up before it goes, and outside the lock
  // that clean-up takes as it removes.
  ForgetRemoveOnSignal(output_, name_);
  RemoveFolder(fileSystem_, output_, *own_, name_);
}
