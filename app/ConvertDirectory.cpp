// The directory run: every ".pid" file of the input directory, converted on
// a few threads and put in place in batches.
//
// The outputs of a batch are written in full, made durable with one sync of
// the file system, and only then renamed onto their paths; the renames are
// synced before the batch's messages are shown. A power cut therefore never
// leaves a path with a partial file, and every output a run reported on is on
// disk. One sync for many files costs about what one sync for each file did
// for a single one.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/ConvertFile.h"
#include "app/KorvaneApp.h"
#include "platform/FileFind.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

namespace {

// A batch ends after this many files or this many bytes written, whichever
// comes first: its files wait, written but not yet in place, for one sync.
constexpr size_t kBatchFiles = 1000;
constexpr uint64_t kBatchBytes = uint64_t{64} << 20;

// A few threads, as many as the machine has cores; more would only queue for
// the disk.
unsigned ConversionThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

struct DirectoryRun {
  std::vector<std::string> names;
  std::string inputDirectory;
  std::string outputDirectory;
};

// Prepares the files from `begin` on, on all threads, until a batch is full;
// returns the end of the batch. Files are taken in order, so the batch is
// the files from `begin` to the end.
size_t PrepareBatch(const DirectoryRun& run, size_t begin, std::vector<FileOutcome>& outcomes) {
  const size_t end = std::min(run.names.size(), begin + kBatchFiles);
  outcomes.clear();
  outcomes.resize(end - begin);
  std::atomic<size_t> next{begin};
  std::atomic<uint64_t> bytes{0};
  const auto work = [&] {
    while (bytes.load() < kBatchBytes) {
      const size_t i = next++;
      if (i >= end) return;
      const std::string& name = run.names[i];
      FileOutcome& outcome = outcomes[i - begin];
      outcome = PrepareFile(name, JoinPath(run.inputDirectory, name), JoinPath(run.outputDirectory, name));
      if (outcome.output) bytes += outcome.output->BytesWritten();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < ConversionThreads(); ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  const size_t stop = std::min(next.load(), end);
  outcomes.resize(stop - begin);
  return stop;
}

// Makes the finished outputs durable, puts them in place and makes that
// durable too. An output that fails, or all of them when a sync fails, gets
// the writing message; the temporary files go in every case.
void CommitBatch(const DirectoryRun& run, size_t begin, std::vector<FileOutcome>& outcomes) {
  FileSystem& fileSystem = CurrentFileSystem();
  const std::string directory = DirectoryOf(JoinPath(run.outputDirectory, "x"));
  const auto failAll = [&](auto&& pick) {
    for (size_t i = 0; i < outcomes.size(); ++i) {
      if (pick(outcomes[i])) outcomes[i].message = WritingMessage(JoinPath(run.outputDirectory, run.names[begin + i]));
    }
  };
  const auto finished = [](const FileOutcome& outcome) { return outcome.output != nullptr; };
  if (std::none_of(outcomes.begin(), outcomes.end(), finished)) return;
  if (!fileSystem.SyncAll(directory)) {
    failAll(finished);
    for (FileOutcome& outcome : outcomes) outcome.output.reset();
    return;
  }
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].output && !outcomes[i].output->Replace()) {
      outcomes[i].message = WritingMessage(JoinPath(run.outputDirectory, run.names[begin + i]));
      outcomes[i].output.reset();
    }
  }
  // A rename that may not survive a power cut is no converted file yet.
  if (!fileSystem.SyncDirectory(directory)) failAll(finished);
  for (FileOutcome& outcome : outcomes) outcome.output.reset();
}

}  // namespace

void CKorvaneApp::ConvertDirectory(const std::string& inputDirectory, const std::string& outputDirectory) {
  CFileFind search;
  DirectoryRun run{{}, inputDirectory, outputDirectory};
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
  std::vector<FileOutcome> outcomes;
  for (size_t begin = 0; begin < run.names.size();) {
    const size_t end = PrepareBatch(run, begin, outcomes);
    CommitBatch(run, begin, outcomes);
    for (const FileOutcome& outcome : outcomes) {
      if (!outcome.message.empty()) AfxMessageBox(OnOneLine(outcome.message));
    }
    begin = end;
  }
}
