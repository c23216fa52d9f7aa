#include "output/RunRecord.h"

#include <utility>
#include <vector>

#include "output/FolderRegistry.h"
#include "output/Leftover.h"
#include "output/SignalCleanup.h"
#include "output/TemporaryName.h"
#include "streams/FileInput.h"

namespace {

// The first line of every record: a file of a record's name that does not
// begin so is not a run's, and is left as it is.
constexpr char kFirstLine[] = "korvane run record";

// The record of each folder that has one.
FolderRegistry<RunRecord>& Records() {
  static auto* records = new FolderRegistry<RunRecord>;
  return *records;
}

// Removes what the ended run whose record is `name` in `folder` left: the
// files the record names, then the record. A record another run holds
// (that run goes on) does not open, and stays; so does one that is no
// record, and every file it names.
void RemoveEnded(FileSystem& fileSystem, const Folder& folder, const std::string& name) {
  std::vector<std::string> named;
  {
    FileSystem::OpenedInput opened = fileSystem.OpenInput(folder, name);
    if (!opened.file) return;
    FileTextInput record(std::move(opened.file));
    std::string line;
    bool first = true;
    char block[4096];
    for (size_t got = record.Read(block, sizeof block); got > 0; got = record.Read(block, sizeof block)) {
      for (size_t i = 0; i < got; ++i) {
        if (block[i] != '\n') {
          // No name of a temporary file is longer than a path may be.
          if (line.size() < 4096) line += block[i];
          continue;
        }
        if (first && line != kFirstLine) return;
        if (!first && (IsTemporaryName(line) || IsShortTemporaryName(line))) named.push_back(line);
        first = false;
        line.clear();
      }
    }
    if (first || record.bad()) return;
  }
  // A file named there that something holds (or that is no longer a file)
  // stays as it is, and so does the record, for a later run to try again;
  // the record goes once every file it names is gone.
  bool allGone = true;
  for (const std::string& left : named) {
    const Result removed = RemoveLeftover(fileSystem, folder, left);
    if (!removed && removed.why() != Result::Why::kNothingThere) allGone = false;
  }
  if (!allGone) return;
  const Result removed = RemoveLeftover(fileSystem, folder, name);
  (void)removed.done();
}

}  // namespace

std::unique_ptr<RunRecord> RunRecord::Start(FileSystem& fileSystem, const Folder& folder) {
  std::vector<std::string> ended;
  if (fileSystem.List(folder, [&](std::string_view name, FileSystem::Listed listed) {
        if (listed == FileSystem::Listed::kFile && (IsRunRecordName(name) || IsShortRunRecordName(name))) {
          ended.emplace_back(name);
        }
      })) {
    for (const std::string& name : ended) RemoveEnded(fileSystem, folder, name);
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // Where the folder's path leaves no room for the usual name, the short
    // one, which fits wherever any output does.
    std::string name = RunRecordName(attempt);
    if (folder.PathOf(name).size() > fileSystem.LongestPath()) name = ShortRunRecordName(attempt);
    FileSystem::Created made;
    // A stop removes it with the run's temporary files.
    const bool created = CreateRemovedOnSignal(fileSystem, folder, name, [&] {
      made = fileSystem.CreateNew(folder, name);
      return made.file != nullptr;
    });
    if (created) {
      const std::string first = std::string(kFirstLine) + "\n";
      if (!made.file->Write(first).done()) {
        ForgetRemoveOnSignal(folder, name);
        const Result removed = fileSystem.Remove(folder, name);
        (void)removed.done();
        return nullptr;
      }
      std::unique_ptr<RunRecord> record(new RunRecord(fileSystem, folder, name, std::move(made.file)));
      Records().Add(folder, record.get());
      return record;
    }
    if (made.result.why() != Result::Why::kTaken) return nullptr;
  }
  return nullptr;
}

RunRecord::RunRecord(FileSystem& fileSystem, const Folder& folder, std::string name, std::unique_ptr<OutputFile> file)
    : fileSystem_(fileSystem), folder_(folder), name_(std::move(name)), file_(std::move(file)) {}

RunRecord::~RunRecord() {
  {
    Records().Remove(folder_);
  }
  // Removed while it is still held, so that no other run reads it
  // meanwhile; a record that cannot be removed stays for the next run.
  ForgetRemoveOnSignal(folder_, name_);
  const Result removed = fileSystem_.Remove(folder_, name_);
  (void)removed.done();
  file_.reset();
}

bool RecordBeforeMaking(const Folder& folder, const std::string& name) {
  RunRecord* record = Records().Find(folder);
  if (record == nullptr) return true;
  const std::lock_guard<std::mutex> writing(record->writing_);
  return record->file_->Write(name + "\n").done();
}
