#include "output/RunFolder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/Leftover.h"
#include "output/PrivateFolder.h"
#include "output/SignalCleanup.h"
#include "output/TemporaryName.h"
#include "output/Threads.h"
#include "system/Path.h"

namespace {

// What a run has learnt of the file system that holds its output folder.
struct OutputFileSystem {
  // Which file system it is: a run folder lies on it, never on another one
  // mounted at its name.
  uint64_t device = 0;
  // Whether it keeps the permission bits and owners it is given. A file
  // system that keeps none (FAT and exFAT sticks) shows one mode for every
  // entry, and the owner its mount was given; a folder there is as private
  // as the file system makes it, and a run's folder is nothing more than
  // the folder.
  bool keepsModes = true;
  bool probed = false;  // Whether keepsModes was found out.
};

// Whether `entry` is a folder as a run makes its own on `fileSystem`: on
// it, and where it keeps modes, this user's, entered by this user alone (a
// set-group-ID bit is what a parent folder passes on).
bool IsRunFolder(const Entry& entry, const OutputFileSystem& fileSystem) {
  return entry.isFolder && entry.id.device == fileSystem.device &&
         (!fileSystem.keepsModes || (entry.runners && (entry.mode & 05777) == 0700));
}

// Removes from `folder`, an ended run's private folder, the files the run
// left there, but those in `keep` (inputs its record tells, ExchangeRecord):
// named exactly as its temporary files (the usual form or the
// short one), and proved left (output/Leftover.h), or, on a
// file system that keeps no modes and so tells no owner, any regular file
// so named. Anything else stays, and keeps the folder.
void RemoveLeftovers(FileSystem& fileSystem, const Folder& folder, bool keepsModes,
                     const std::vector<std::string>& keep) {
  std::vector<std::string> names;
  // A folder that cannot be listed keeps what is in it.
  const bool whole = fileSystem.List(folder, [&](std::string_view name, FileSystem::Listed listed) {
    if (listed != FileSystem::Listed::kFile && listed != FileSystem::Listed::kUnknown) return;
    if ((IsTemporaryName(name) || IsShortTemporaryName(name)) &&
        std::find(keep.begin(), keep.end(), name) == keep.end()) {
      names.emplace_back(name);
    }
  });
  // What cannot be proved a leftover, or removed, stays, and keeps its
  // folder: nothing is removed on a guess. On a file system that keeps no
  // modes (and no owners), a regular file named as a temporary one in an
  // ended run's folder is removed as such.
  if (!whole) return;
  for (const std::string& name : names) {
    Entry left;
    const Result proved = RemoveLeftover(fileSystem, folder, name);
    if (!proved && !keepsModes && fileSystem.LookAt(folder, name, left) && left.isFile) {
      const Result removed = fileSystem.Remove(folder, name);
      (void)removed.done();
    }
  }
}

// Removes the folder `name` of `within`, open as `opened`, while the name is
// still that folder, and only where it is empty.
void RemoveFolder(FileSystem& fileSystem, const Folder& within, const Folder& opened, const std::string& name) {
  Entry held;
  Entry named;
  if (fileSystem.LookAtFolder(opened, held) && fileSystem.LookAt(within, name, named) && held.id == named.id) {
    // A folder that is not empty (something stayed in it) stays.
    const Result removed = fileSystem.RemoveFolder(within, name);
    (void)removed.done();
  }
}

// The inputs changed since they were read that ended runs left, as found.
class FoundInputs {
 public:
  void Add(std::vector<SettledInput> settled, const std::string& runFolder) {
    const std::lock_guard<std::mutex> lock(lock_);
    for (SettledInput& input : settled) found_.push_back({std::move(input), runFolder});
  }
  std::vector<RunFolder::LeftInput> Take() { return std::move(found_); }

 private:
  std::mutex lock_;
  std::vector<RunFolder::LeftInput> found_;
};

// Removes what a run that has ended left in the folder `name` of `output`:
// only where it is this user's run folder, the one `seen` by a look
// without following, and no run holds its lock any longer. An input the
// run took out by an exchange and did not get to look at goes back beside
// its name where it was changed meanwhile, and is added to `found`.
void RemoveIfEnded(FileSystem& fileSystem, const Folder& output, const OutputFileSystem& outputFileSystem,
                   const std::string& name, const Entry& seen, FoundInputs& found) {
  const std::unique_ptr<Folder> folder = fileSystem.OpenFolder(output, name);
  Entry opened;
  if (folder && fileSystem.LookAtFolder(*folder, opened) && IsRunFolder(opened, outputFileSystem) &&
      opened.id == seen.id && fileSystem.TryLock(*folder)) {
    std::vector<std::string> left;
    found.Add(ExchangeRecord::Settle(fileSystem, *folder, output, true, left), name);
    RemoveLeftovers(fileSystem, *folder, outputFileSystem.keepsModes, left);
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
// look without following shows this user's run folder: other users'
// decoys cost a look each, and cannot hide a folder behind them.
void RemoveEndedRuns(FileSystem& fileSystem, const Folder& output, const OutputFileSystem& outputFileSystem,
                     FoundInputs& found, const std::string& own = "") {
  std::vector<std::string> candidates;
  const auto lookAtCandidates = [&] {
    SpreadOverCores(candidates.size(), [&](size_t i) {
      Entry seen;
      if (fileSystem.LookAt(output, candidates[i], seen) && IsRunFolder(seen, outputFileSystem)) {
        RemoveIfEnded(fileSystem, output, outputFileSystem, candidates[i], seen, found);
      }
    });
    candidates.clear();
  };
  const bool whole = fileSystem.List(output, [&](std::string_view name, FileSystem::Listed listed) {
    if ((listed != FileSystem::Listed::kFolder && listed != FileSystem::Listed::kUnknown) || !IsRunFolderName(name) ||
        name == own) {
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

// Whether the file system of `output` keeps no permission bits or owners: a
// file made there readable by its owner alone shows bits for others, or
// another owner than the run's user (a stick mounted for another user,
// with masks that leave every file private to that user). It is looked at
// through the handle that made it, so that no other user can have put
// another file in its place, and removed at once. Found out once, and only
// where a folder the run made shows a mode it was not made with, or
// another owner: where the file system keeps modes (and so owners), that
// folder is not the one made. Called while the run folder is being made,
// which a stop event's removal waits for, so the file is gone before the
// process ends.
bool KeepsNoModes(FileSystem& fileSystem, const Folder& output, OutputFileSystem& outputFileSystem) {
  if (outputFileSystem.probed) return !outputFileSystem.keepsModes;
  outputFileSystem.probed = true;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryPathBeside("", attempt);
    FileSystem::Created created = fileSystem.CreateNew(output, name);
    if (!created.file) {
      if (created.result.why() == Result::Why::kTaken) continue;
      break;
    }
    Entry made;
    Entry named;
    const bool seen = created.file->LookAt(made);
    created.file.reset();
    // One that cannot be removed is a leftover like any temporary file of a
    // run that ended, which the next run's clean-up removes.
    if (fileSystem.LookAt(output, name, named) && named.id == made.id) {
      const Result removed = fileSystem.Remove(output, name);
      (void)removed.done();
    }
    outputFileSystem.keepsModes = !(seen && made.isFile && ((made.mode & 077) != 0 || !made.runners));
    break;
  }
  return !outputFileSystem.keepsModes;
}

// Opens the folder `name` just made in `output` and makes sure it is that
// folder before anything is changed in it or put in it: on the output
// folder's file system, this user's and with the mode it was made with
// (unless that file system keeps no modes), one link from its parent (where
// folders count their subfolders' links), empty, and locked by no other
// run. Only then is it made private (no set-group-ID bit a parent passed
// on, no ACL), so that the files made in it are private as well. nullptr
// where it is not the folder made (another took its name meanwhile), which
// is left exactly as it was found, as is a folder another run holds; the
// folder made that cannot be made private is removed while it is still
// that folder and empty.
std::unique_ptr<Folder> OpenMade(FileSystem& fileSystem, const Folder& output, const std::string& name,
                                 OutputFileSystem& outputFileSystem) {
  std::unique_ptr<Folder> folder = fileSystem.OpenFolder(output, name);
  if (!folder) return nullptr;
  Entry made;
  if (!fileSystem.LookAtFolder(*folder, made) || !made.isFolder || made.id.device != outputFileSystem.device) {
    return nullptr;
  }
  // The mode asked for was 0700; a default ACL of the parent may have taken
  // bits of the owner's away, never given any to others.
  if ((!made.runners || (made.mode & 05077) != 0) && !KeepsNoModes(fileSystem, output, outputFileSystem)) {
    return nullptr;
  }
  bool empty = true;
  // Folders count a link from each subfolder (two where there is none);
  // some file systems count none (btrfs, FAT through FUSE). A folder whose
  // lock another run holds is that run's to remove.
  if (made.links < 1 || made.links > 2 ||
      !fileSystem.List(*folder, [&](std::string_view, FileSystem::Listed) { empty = false; }) || !empty ||
      !fileSystem.TryLock(*folder)) {
    return nullptr;
  }
  // Made private: no permission bit for others, no set-group-ID bit, no
  // ACL, as far as the file system keeps them. A folder removed between
  // its making and its lock has no links left.
  const Result mode = fileSystem.SetFolderMode(*folder, 0700);
  const Result defaultAcl = fileSystem.RemoveFolderExtended(*folder, kDefaultAclEntry);
  const Result accessAcl = fileSystem.RemoveFolderExtended(*folder, kAccessAclEntry);
  if (fileSystem.LookAtFolder(*folder, made) && made.links > 0 &&
      IsMadePrivate(mode, defaultAcl, accessAcl, made, outputFileSystem.keepsModes)) {
    return folder;
  }
  RemoveFolder(fileSystem, output, *folder, name);
  return nullptr;
}

}  // namespace

std::unique_ptr<RunFolder> RunFolder::Make(FileSystem& fileSystem, const Folder& output) {
  if (!output.is_open()) return nullptr;
  if (!fileSystem.PrivateRunFolders()) {
    // The record, made first, is the file that tells whether the folder
    // takes new files at all: where it does not, one message says so
    // before any input is read, rather than one for each file.
    std::unique_ptr<RunRecord> record = RunRecord::Start(fileSystem, output);
    if (!record) return nullptr;
    std::unique_ptr<RunFolder> run(new RunFolder(fileSystem, output, nullptr, ""));
    run->record_ = std::move(record);
    return run;
  }
  OutputFileSystem outputFileSystem;
  Entry outputEntry;
  if (!fileSystem.LookAtFolder(output, outputEntry)) return nullptr;
  outputFileSystem.device = outputEntry.id.device;
  FoundInputs found;
  RemoveEndedRuns(fileSystem, output, outputFileSystem, found);
  std::unique_ptr<RunFolder> run;
  for (unsigned attempt = 0; attempt < 100 && !run; ++attempt) {
    const std::string name = RunFolderName(attempt);
    std::unique_ptr<Folder> folder;
    FileSystem::Made made = FileSystem::Made::kFailed;
    // A signal that ends the run removes the folder once its files are gone.
    CreateRemovedOnSignal(
        fileSystem, output, name,
        [&] {
          made = fileSystem.MakeFolder(output, name);
          if (made == FileSystem::Made::kMade) folder = OpenMade(fileSystem, output, name, outputFileSystem);
          return folder != nullptr;
        },
        true);
    if (folder) {
      run.reset(new RunFolder(fileSystem, output, std::move(folder), name, outputFileSystem.keepsModes));
    } else if (made == FileSystem::Made::kFailed) {
      return nullptr;
    }
    // Taken, or not the folder made: whatever stands at that name stays as
    // it is, and another name is tried.
  }
  // Where the file system turned out to keep no modes, the folders of ended
  // runs are looked for again as that file system shows them (this run's
  // own aside). A file in the output folder itself is never removed there:
  // such a file system shows every file as the mount owner's, with one
  // link, so nothing but a name would tell a probe a killed run left (in
  // the instant between making and removing it) from a user's file.
  if (run && !outputFileSystem.keepsModes) RemoveEndedRuns(fileSystem, output, outputFileSystem, found, run->name_);
  if (run) {
    run->exchanges_.reset(new ExchangeRecord(fileSystem, *run->own_));
    run->found_ = found.Take();
  }
  return run;
}

RunFolder::~RunFolder() {
  if (!own_) return;
  // An input the run's own put-back left in its folder (every move out
  // failed, and its message said so) stays, and keeps the folder.
  exchanges_.reset();
  std::vector<std::string> left;
  (void)ExchangeRecord::Settle(fileSystem_, *own_, output_, false, left);
  RemoveLeftovers(fileSystem_, *own_, keepsModes_, left);
  // Forgotten by the signal clean-up before it goes, and outside the lock
  // that clean-up takes as it removes.
  ForgetRemoveOnSignal(output_, name_);
  RemoveFolder(fileSystem_, output_, *own_, name_);
}
