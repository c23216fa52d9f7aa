// The directory run: every ".pid" file of the input directory, converted on
// a few threads and put in place in batches.
//
// The outputs of a batch are written in full, made durable with one sync of
// the file system (or, where that one sync is not to be trusted, each by
// itself as it is finished), and only then put at their paths (linked or
// renamed); that is synced before the batch's messages are shown. A power
// cut therefore never leaves a path with a partial file, and every output a
// run reported on is on disk. One sync for many files costs about what one
// sync for each file did for a single one.
#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "app/BatchLimits.h"
#include "app/ConvertFile.h"
#include "app/DueMessages.h"
#include "app/KorvaneApp.h"
#include "output/FolderSync.h"
#include "output/RunFolder.h"
#include "output/Threads.h"
#include "output/WriteBehind.h"
#include "framework/FileFind.h"
#include "system/FileSystem.h"
#include "system/Folder.h"
#include "framework/MessageBox.h"

namespace {

// Twice as many threads as the machine has cores, from 2 to 8: a small
// file's conversion waits about as long for the file system (the output
// directory, which takes one change at a time, and the write-back) as it
// computes, and another thread uses the core meanwhile. More than twice only
// queue for the directory.
unsigned ConversionThreads() { return std::clamp(2 * std::thread::hardware_concurrency(), 2u, 8u); }

// Runs `work(i)` for i from 0 up, spread over the threads, until `count` or
// until `work` returns false, which stops new ones being taken. Returns how
// many were taken, all of them done: the first ones, as they go in order.
template <typename Work>
size_t OnAllThreads(size_t count, Work&& work) {
  std::atomic<size_t> next{0};
  const auto take = [&] {
    for (size_t i = next++; i < count; i = next++) {
      if (!work(i)) return;
    }
  };
  RunOnThreads(ConversionThreads(), take);
  return std::min(next.load(), count);
}

// Lets go of the files that outputs replaced, on a thread of its own: only
// then does the file system free them, which costs far more than writing a
// small file (about a tenth of a millisecond each on ext4), and nothing need
// wait for it but the next batch's letting go. Several threads free files
// side by side (OnAllThreads).
class Releaser {
 public:
  ~Releaser() { Wait(); }

  // Lets go of `replaced`, once the files handed over before are let go of.
  void Release(std::vector<std::unique_ptr<HeldFile>> replaced) {
    Wait();
    replaced_ = std::move(replaced);
    releasing_.Start([this] {
      OnAllThreads(replaced_.size(), [this](size_t i) {
        replaced_[i].reset();
        return true;
      });
    });
  }

  void Wait() {
    releasing_.Wait();
    replaced_.clear();
  }

 private:
  std::vector<std::unique_ptr<HeldFile>> replaced_;
  Background releasing_;
};

// A run's inputs, taken from the search in order as batches need them:
// only the names of the batches at hand are held as strings of their own.
class Inputs {
 public:
  Inputs(CFileFind& search, bool more, const OutputNames& names)
      : search_(search), more_(more), earlier_(names.folds()) {}

  // Whether any input is left to be taken.
  bool empty() const { return names_.empty() && !more_; }

  // The next inputs, at least one and at most `count` where any is left:
  // their names and, for each, whether the output folder takes it for an
  // earlier one's. They stay the next until Take.
  const std::vector<std::string>& Next(size_t count) {
    while (names_.size() < count && more_) {
      more_ = search_.FindNextFile();
      names_.push_back(search_.GetFileName());
      takenForEarlier_.push_back(earlier_.Taken(names_.back()));
    }
    return names_;
  }

  // Whether the output folder takes the `i`th of the next inputs for an
  // earlier one's: it is not converted then.
  bool TakenForEarlier(size_t i) const { return takenForEarlier_[i]; }

  // Takes the first `count` of the next inputs: their names, in order.
  std::vector<std::string> Take(size_t count) {
    std::vector<std::string> taken(std::make_move_iterator(names_.begin()),
                                   std::make_move_iterator(names_.begin() + count));
    names_.erase(names_.begin(), names_.begin() + count);
    takenForEarlier_.erase(takenForEarlier_.begin(), takenForEarlier_.begin() + count);
    return taken;
  }

 private:
  CFileFind& search_;
  bool more_;
  EarlierNames earlier_;
  std::vector<std::string> names_;
  std::vector<bool> takenForEarlier_;
};

struct DirectoryRun {
  DirectoryRun(FileSystem& system, const RunFolders& opened, BatchLimits batch, Inputs& found)
      : fileSystem(system), folders(opened), limits(batch), held(system), writeBehind(system), inputs(found) {}
  FileSystem& fileSystem;
  RunFolders folders;
  BatchLimits limits;
  // Declared before the releaser: the files it lets go of give their
  // places back.
  HeldBudget held;
  // The outputs' write-behind thread: the run's own, ended with it.
  OutputWriteBehind writeBehind;
  Inputs& inputs;
  Releaser releaser;
};

// Prepares the next inputs, numbered from `begin` on, on all threads, until
// a batch is full; hands their names to `names`. Files are taken in order,
// so the batch is the next ones up to the last taken.
void PrepareBatch(DirectoryRun& run, size_t begin, std::vector<std::string>& names,
                  std::vector<FileOutcome>& outcomes) {
  const BatchLimits& limits = run.limits;
  const std::vector<std::string>& next = run.inputs.Next(std::max<size_t>(limits.files, 1));
  outcomes.clear();
  outcomes.resize(next.size());
  std::atomic<uint64_t> bytes{0};
  const size_t done = OnAllThreads(next.size(), [&](size_t i) {
    const std::string& name = next[i];
    FileOutcome& outcome = outcomes[i];
    // Two inputs the output folder takes for one name: the second is not
    // converted, so that the first one's output is not replaced by it.
    if (run.inputs.TakenForEarlier(i)) {
      outcome.message = OutputOpeningMessage(run.folders.output.PathOf(name));
    } else {
      outcome = PrepareFile(run.fileSystem, run.held, run.writeBehind, run.folders, name);
    }
    if (!outcome.message.empty()) DueMessages::Of().Add(begin + i, outcome.message);
    if (outcome.output) bytes += outcome.bytes;
    return bytes.load() < limits.bytes;
  });
  outcomes.resize(done);
  names = run.inputs.Take(done);
}

// Makes the finished outputs durable, puts them in place and makes that
// durable too. An output that fails, or all of them when a sync fails, gets
// the writing message; the temporary files go in every case.
void CommitBatch(DirectoryRun& run, const std::vector<std::string>& names, std::vector<FileOutcome>& outcomes) {
  FileSystem& fileSystem = run.fileSystem;
  const auto finished = [](const FileOutcome& outcome) { return outcome.output != nullptr; };
  if (std::none_of(outcomes.begin(), outcomes.end(), finished)) return;
  const auto fail = [&](size_t i) {
    outcomes[i].message = WritingMessage(run.folders.output.PathOf(names[i]));
  };
  // In place, an input changed since it was read, or another file that
  // took its name, stays, and no output of it is put there; the message
  // says where that file is when it could not stay at its name.
  const auto changed = [&](size_t i, const Renamed& placed) {
    outcomes[i].message = ChangedInputMessage(run.folders, names[i], placed);
  };
  const auto failFinished = [&] {
    for (size_t i = 0; i < outcomes.size(); ++i) {
      if (finished(outcomes[i])) fail(i);
    }
  };
  if (fileSystem.SyncAllReachesFiles(run.folders.run) && !fileSystem.SyncAll(run.folders.run)) {
    failFinished();
    for (FileOutcome& outcome : outcomes) outcome.output.reset();
    return;
  }
  // On several threads: a link or rename waits for the directory, which
  // another thread's change holds meanwhile, and the rest of its work (the
  // look-up of the path, the file's own change time) goes on beside it.
  OnAllThreads(outcomes.size(), [&](size_t i) {
    if (outcomes[i].output && !outcomes[i].output->Replace()) {
      const Renamed& placed = outcomes[i].output->Placed();
      if (placed.outcome == Renamed::Outcome::kChanged) {
        changed(i, placed);
      } else {
        outcomes[i].message = PlacingMessage(run.folders.output.PathOf(names[i]), placed);
      }
      outcomes[i].output.reset();
    }
    return true;
  });
  // A rename that may not survive a power cut is no converted file yet.
  if (!SyncEntries(fileSystem, run.folders.run)) failFinished();
  std::vector<std::unique_ptr<HeldFile>> replaced;
  for (FileOutcome& outcome : outcomes) {
    if (!outcome.output) continue;
    std::unique_ptr<HeldFile> file = outcome.output->TakeReplaced();
    if (file) replaced.push_back(std::move(file));
    outcome.output.reset();
  }
  if (!replaced.empty()) run.releaser.Release(std::move(replaced));
}

// One batch's outcomes, committed on a thread of its own.
class Batch {
 public:
  Batch() = default;
  Batch(const Batch&) = delete;
  // Takes over the outcomes of `other`, which is not being committed, once
  // this batch's own commit is over.
  Batch& operator=(Batch&& other) {
    Wait();
    begin = other.begin;
    names = std::move(other.names);
    outcomes = std::move(other.outcomes);
    return *this;
  }
  ~Batch() { Wait(); }

  void StartCommit(DirectoryRun& run) {
    committing_ = true;
    // Without a thread of its own, the batch is committed right here.
    if (!commit_.Start([this, &run] { CommitBatch(run, names, outcomes); })) Wait();
  }

  // Waits for the commit, then shows the batch's messages in name order.
  void Wait() {
    if (!committing_) return;
    commit_.Wait();
    committing_ = false;
    ShowMessages();
  }

  size_t begin = 0;
  std::vector<std::string> names;
  std::vector<FileOutcome> outcomes;

 private:
  void ShowMessages() {
    DueMessages& due = DueMessages::Of();
    for (size_t i = 0; i < outcomes.size(); ++i) {
      if (!outcomes[i].message.empty()) due.Add(begin + i, outcomes[i].message);
    }
    due.ShowBefore(begin + outcomes.size());
    names.clear();
    outcomes.clear();
  }

  Background commit_;
  bool committing_ = false;
};

}  // namespace

void CKorvaneApp::ConvertDirectory(const std::string& inputDirectory, const std::string& outputDirectory) {
  // Both folders are opened once, here, from the command line's text and
  // before anything is listed; every later step goes through them
  // (system/Folder.h). The output folder first: a folder swapped for a
  // link once the input folder is seen to be opened is no longer the one
  // the run writes to.
  const FileSystem::OpenedFolder output = fileSystem_.OpenFolderByText(outputDirectory);
  const FileSystem::OpenedFolder input = fileSystem_.OpenFolderByText(inputDirectory);
  const Folder& outputFolder = output.folder;
  const Folder& inputFolder = input.folder;
  CFileFind search(fileSystem_);
  const bool found = input.result && search.FindFile(inputFolder, "*.pid");
  // A directory without .pid files has nothing to convert; one that cannot
  // be opened or searched must not pass for that.
  if (!input.result || search.SearchFailed()) {
    AfxMessageBox(OnOneLine("Korvanex: error while opening input-directory: " + inputDirectory));
    return;
  }
  if (!found) return;
  DueMessages::Of().Start();
  // The run folder is made before the first output is written, so that the
  // syncs see a failure to write back any of them; an output folder that
  // cannot be opened is said once, before any input is read.
  const std::unique_ptr<RunFolder> runFolder = output.result ? RunFolder::Make(fileSystem_, outputFolder) : nullptr;
  if (!runFolder) {
    AfxMessageBox(OnOneLine("Korvanex: error while opening output-directory: " + outputDirectory));
    return;
  }
  // What an ended run left of an owner's edit is told first.
  for (const RunFolder::LeftInput& left : runFolder->inputsFound()) {
    AfxMessageBox(OnOneLine(LeftInputMessage(outputFolder, left)));
  }
  const OutputNames outputNames(fileSystem_, outputFolder);
  Inputs inputs(search, found, outputNames);
  DirectoryRun run(fileSystem_, RunFolders{inputFolder, outputFolder, runFolder->folder(), outputNames}, limits_,
                   inputs);
  // While one batch is synced and put in place, the next one is prepared:
  // the sync waits for the disk, the preparing keeps the processors busy.
  {
    Batch committing;
    for (size_t begin = 0; !inputs.empty();) {
      Batch prepared;
      prepared.begin = begin;
      PrepareBatch(run, begin, prepared.names, prepared.outcomes);
      begin += prepared.outcomes.size();
      committing.Wait();
      committing = std::move(prepared);
      committing.StartCommit(run);
    }
    committing.Wait();
  }
  run.releaser.Wait();
}
