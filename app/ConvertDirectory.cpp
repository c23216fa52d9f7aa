// The directory run: every ".pid" file of the input directory, converted on
// a few threads and put in place in batches.
//
// The outputs of a batch are written in full, made durable with one sync of
// the file system, and only then put at their paths (linked, renamed, or
// swapped with the files they replace, which later outputs then write over);
// that is synced before the batch's messages are shown. A power cut therefore never
// leaves a path with a partial file, and every output a run reported on is on
// disk. One sync for many files costs about what one sync for each file did
// for a single one.
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "app/BatchLimits.h"
#include "app/ConvertFile.h"
#include "app/KorvaneApp.h"
#include "platform/FileFind.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "platform/SpareFiles.h"

namespace {

// A few threads, as many as the machine has cores; more would only queue for
// the disk.
unsigned ConversionThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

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
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < ConversionThreads(); ++t) {
    // A thread the system will not start leaves the work to the others.
    try {
      helpers.emplace_back(take);
    } catch (const std::exception&) {
      break;
    }
  }
  take();
  for (std::thread& helper : helpers) helper.join();
  return std::min(next.load(), count);
}

struct DirectoryRun {
  std::vector<std::string> names;
  std::string inputDirectory;
  std::string outputDirectory;
  SpareFiles spares;  // The files replaced so far, to be written over.
};

// Prepares the files from `begin` on, on all threads, until a batch is full;
// returns the end of the batch. Files are taken in order, so the batch is
// the files from `begin` to the end.
size_t PrepareBatch(DirectoryRun& run, size_t begin, std::vector<FileOutcome>& outcomes) {
  const BatchLimits limits = CurrentBatchLimits();
  const size_t end = std::min(run.names.size(), begin + std::max<size_t>(limits.files, 1));
  outcomes.clear();
  outcomes.resize(end - begin);
  std::atomic<uint64_t> bytes{0};
  const size_t done = OnAllThreads(end - begin, [&](size_t i) {
    const std::string& name = run.names[begin + i];
    FileOutcome& outcome = outcomes[i];
    outcome = PrepareFile(name, JoinPath(run.inputDirectory, name), JoinPath(run.outputDirectory, name), run.spares);
    if (outcome.output) bytes += outcome.output->BytesWritten();
    return bytes.load() < limits.bytes;
  });
  outcomes.resize(done);
  return begin + done;
}

// Makes the finished outputs durable, puts them in place and makes that
// durable too. An output that fails, or all of them when a sync fails, gets
// the writing message; the temporary files go in every case.
void CommitBatch(DirectoryRun& run, size_t begin, std::vector<FileOutcome>& outcomes) {
  FileSystem& fileSystem = CurrentFileSystem();
  const auto finished = [](const FileOutcome& outcome) { return outcome.output != nullptr; };
  if (std::none_of(outcomes.begin(), outcomes.end(), finished)) return;
  const auto fail = [&](size_t i) {
    outcomes[i].message = WritingMessage(JoinPath(run.outputDirectory, run.names[begin + i]));
  };
  const auto failFinished = [&] {
    for (size_t i = 0; i < outcomes.size(); ++i) {
      if (finished(outcomes[i])) fail(i);
    }
  };
  const std::string directory = DirectoryOf(JoinPath(run.outputDirectory, run.names[begin]));
  if (!fileSystem.SyncAll(directory)) {
    failFinished();
    for (FileOutcome& outcome : outcomes) outcome.output.reset();
    return;
  }
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].output && !outcomes[i].output->Replace()) {
      fail(i);
      outcomes[i].output.reset();
    }
  }
  // A rename that may not survive a power cut is no converted file yet, and
  // the file it replaced may not be written over.
  if (!fileSystem.SyncDirectory(directory)) {
    failFinished();
  } else {
    for (FileOutcome& outcome : outcomes) {
      if (outcome.output) outcome.output->KeepSwappedOut();
    }
  }
  for (FileOutcome& outcome : outcomes) outcome.output.reset();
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
    outcomes = std::move(other.outcomes);
    return *this;
  }
  ~Batch() { Wait(); }

  void StartCommit(DirectoryRun& run) {
    try {
      commit_ = std::thread([this, &run] { CommitBatch(run, begin, outcomes); });
    } catch (const std::exception&) {
      // Without a thread of its own, the batch is committed right here.
      CommitBatch(run, begin, outcomes);
      ShowMessages();
    }
  }

  // Waits for the commit, then shows the batch's messages in name order.
  void Wait() {
    if (!commit_.joinable()) return;
    commit_.join();
    ShowMessages();
  }

  size_t begin = 0;
  std::vector<FileOutcome> outcomes;

 private:
  void ShowMessages() {
    for (const FileOutcome& outcome : outcomes) {
      if (!outcome.message.empty()) AfxMessageBox(OnOneLine(outcome.message));
    }
    outcomes.clear();
  }

  std::thread commit_;
};

}  // namespace

void CKorvaneApp::ConvertDirectory(const std::string& inputDirectory, const std::string& outputDirectory) {
  CFileFind search;
  DirectoryRun run;
  run.inputDirectory = inputDirectory;
  run.outputDirectory = outputDirectory;
  bool more = search.FindFile(JoinPath(inputDirectory, "*.pid"));
  // A directory without .pid files has nothing to convert; one that cannot
  // be searched must not pass for that.
  if (search.SearchFailed()) {
    AfxMessageBox(OnOneLine("Korvanex: error while opening input-directory: " + inputDirectory));
    return;
  }
  while (more) {
    more = search.FindNextFile();
    run.names.push_back(search.GetFileName());
  }
  // While one batch is synced and put in place, the next one is prepared:
  // the sync waits for the disk, the preparing keeps the processors busy.
  Batch committing;
  for (size_t begin = 0; begin < run.names.size();) {
    Batch prepared;
    prepared.begin = begin;
    begin = PrepareBatch(run, begin, prepared.outcomes);
    committing.Wait();
    committing = std::move(prepared);
    committing.StartCommit(run);
  }
  committing.Wait();
  run.spares.RemoveAll();
}
