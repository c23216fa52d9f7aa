/*
 * Records the file operations a run makes and replays them to list every directory a power cut
 * could leave, then checks each against what the run promised. RecordingFileSystem forwards each
 * call to its inner file system and, holding one mutex across the call, appends a FileOperation
 * only when the call succeeded; output files come back wrapped in RecordingFile, so their writes,
 * finishes, links and abandonment join the same ordered record. DisksAfterCut replays a prefix of
 * that record into per-file write histories and an ordered list of name changes. It turns them
 * into one disk per count of kept unsynced changes and per Unsynced mode, and CheckEveryCut runs
 * BrokenPromises on each disk at each cut.
 */
#include "PowerCutModel.h"

#include <stdexcept>

#include "TestSupport.h"
#include "output/ExchangeRecord.h"

namespace {

// The output folder a run folder was made in; any other folder itself.
const Folder& OutputOf(const Folder& folder) { return folder.within() != nullptr ? *folder.within() : folder; }

// Paths of a run folder's files are built on its output folder, so NameIn later finds every
// recorded path in one directory.
std::string RecordedPath(const Folder& folder, const std::string& name) { return OutputOf(folder).PathOf(name); }

}  // namespace

namespace {

// A file of the recording file system: its writes, its finishing, its
// link and its abandonment (an end without Close) are recorded, at the path
// it was created at.
class RecordingFile : public ForwardingFile {
 public:
  RecordingFile(std::unique_ptr<OutputFile> inner, RecordingFileSystem& recorder, std::string path)
      : ForwardingFile(std::move(inner)), recorder_(recorder), path_(std::move(path)) {}
  // An end without Close is recorded as kAbandon; the lambda returns true so Note always appends
  // it.
  ~RecordingFile() override {
    if (!closed_) {
      recorder_.Note([] { return true; }, {FileOperation::kAbandon, path_, "", ""});
    }
  }

  // The bytes go into the record only when the inner write's Result is true, and DisksAfterCut
  // replays them in this order.
  Result Write(std::string_view bytes) override {
    return recorder_.Note([&] { return ForwardingFile::Write(bytes); },
                          {FileOperation::kWrite, path_, "", std::string(bytes)});
  }
  Result Finish(const OutputAttributes& attributes) override {
    return recorder_.Note([&] { return ForwardingFile::Finish(attributes); }, {FileOperation::kFinish, path_, "", ""});
  }
  // Close itself is not recorded; it only marks the file so the destructor notes no abandonment.
  Result Close() override {
    closed_ = true;
    return ForwardingFile::Close();
  }
  // The target is recorded by RecordedPath; for an unnamed file DisksAfterCut moves its made-up
  // path to this name.
  Result Link(const Folder& folder, const std::string& name) override {
    return recorder_.Note([&] { return ForwardingFile::Link(folder, name); },
                          {FileOperation::kLink, path_, RecordedPath(folder, name), ""});
  }

 private:
  RecordingFileSystem& recorder_;
  const std::string path_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<OutputFile> RecordingFileSystem::Wrap(std::unique_ptr<OutputFile> file, const Folder& folder,
                                                      const std::string& name) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool unnamed = name.empty();
    // Each unnamed file gets its own made-up path from the counter: the second one in an output
    // folder "out" is recorded as "out/(unnamed 2)".
    path = RecordedPath(folder, unnamed ? "(unnamed " + std::to_string(++unnamed_) + ")" : name);
    record_.push_back({unnamed ? FileOperation::kCreateUnnamed : FileOperation::kCreate, path, "", ""});
  }
  // The wrapper is built outside the lock; its own calls take the lock again through Note.
  return std::make_unique<RecordingFile>(std::move(file), *this, path);
}

bool RecordingFileSystem::SyncAll(const Folder& run) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The forwarded call runs under the lock, as in Note, so the record's order is the order of the
  // calls.
  const bool synced = ForwardingFileSystem::SyncAll(run);
  if (synced) record_.push_back({FileOperation::kSyncAll, OutputOf(run).text(), "", ""});
  return synced;
}

Result RecordingFileSystem::Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                                   const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result renamed = ForwardingFileSystem::Rename(fromFolder, from, toFolder, to);
  if (renamed) {
    record_.push_back({FileOperation::kRename, RecordedPath(fromFolder, from), RecordedPath(toFolder, to), ""});
  }
  return renamed;
}

Result RecordingFileSystem::Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder,
                                     const std::string& b) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result exchanged = ForwardingFileSystem::Exchange(aFolder, a, bFolder, b);
  if (exchanged) record_.push_back({FileOperation::kExchange, RecordedPath(aFolder, a), RecordedPath(bFolder, b), ""});
  return exchanged;
}

// A move is recorded as a kRename, so the model replays it exactly like Rename.
Result RecordingFileSystem::MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                                       const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result moved = ForwardingFileSystem::MoveIfFree(fromFolder, from, toFolder, to);
  if (moved) {
    record_.push_back({FileOperation::kRename, RecordedPath(fromFolder, from), RecordedPath(toFolder, to), ""});
  }
  return moved;
}

Result RecordingFileSystem::SyncFolder(const Folder& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result synced = ForwardingFileSystem::SyncFolder(folder);
  // The folder is recorded as its output folder; DisksAfterCut counts the sync only if that
  // matches its directory.
  if (synced) record_.push_back({FileOperation::kSyncDirectory, OutputOf(folder).text(), "", ""});
  return synced;
}

Result RecordingFileSystem::Remove(const Folder& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result removed = ForwardingFileSystem::Remove(folder, name);
  if (removed) record_.push_back({FileOperation::kRemove, RecordedPath(folder, name), "", ""});
  return removed;
}

// Returns a copy, taken under the lock, so callers can read it while other calls keep recording.
OperationRecord RecordingFileSystem::Record() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_;
}

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The name of `path` in `directory`; every path of a record lies there.
std::string NameIn(const std::string& directory, const std::string& path) {
  const std::string prefix = WithoutTrailingSlash(directory) + "/";
  // With directory "out/", path "out/R1.pid" gives "R1.pid", while "out/a/R1.pid" or "in/R1.pid"
  // throws invalid_argument.
  if (path.compare(0, prefix.size(), prefix) != 0 || path.find('/', prefix.size()) != std::string::npos) {
    throw std::invalid_argument(path + " is not a file of " + directory);
  }
  return path.substr(prefix.size());
}

// Marks a name that a change leaves holding no file.
constexpr size_t kNoFileAtAll = SIZE_MAX;

// A file's bytes as the record made them: the bytes it had before the run,
// then each write with the index of its operation.
struct FileBytes {
  std::string before;
  // Each index is the write's operation index, compared with durableBytesBefore to split durable
  // bytes from pending ones.
  std::vector<std::pair<size_t, std::string>> writes;
};

// A name change: each name now names its file (kNoFileAtAll: nothing), all
// at once.
struct NameChange {
  std::vector<std::pair<std::string, size_t>> names;
};


// How much of the bytes not covered by a sync reach the disk.
enum class Unsynced { kLost, kHalfKept, kKept };

std::string Describe(Unsynced unsynced) {
  switch (unsynced) {
    case Unsynced::kLost:
      return "unsynced bytes lost";
    case Unsynced::kHalfKept:
      return "first half of unsynced bytes kept";
    case Unsynced::kKept:
      return "unsynced bytes kept";
  }
  return "";
}

// What `file` holds on a disk where writes before operation
// `durableBytesBefore` are durable and the rest reach it as `unsynced` says.
std::string BytesOnDisk(const FileBytes& file, size_t durableBytesBefore, Unsynced unsynced) {
  std::string bytes = file.before;
  std::string pending;
  // With before "ab", writes "cd" at 2 and "efgh" at 5, and durableBytesBefore 4, bytes is "abcd"
  // and pending "efgh"; kHalfKept then yields "abcdef".
  for (const auto& [index, written] : file.writes) (index < durableBytesBefore ? bytes : pending) += written;
  if (unsynced == Unsynced::kHalfKept) pending.resize(pending.size() / 2);
  if (unsynced != Unsynced::kLost) bytes += pending;
  return bytes;
}

}  // namespace

std::vector<PossibleDisk> DisksAfterCut(const std::string& directory, const DiskState& before,
                                        const OperationRecord& record, size_t cut) {
  // Replays the operations in the order made: which file each one acts on,
  // which name changes there are, and how many of them and of the bytes the
  // last syncs cover.
  std::vector<FileBytes> files;
  // The names of the directory before the run, each mapped to its index in `files`; every possible
  // disk starts from these.
  std::map<std::string, size_t> beforeNames;
  for (const auto& [name, bytes] : before) {
    beforeNames[name] = files.size();
    files.emplace_back();
    files.back().before = bytes;
  }
  std::map<std::string, size_t> names = beforeNames;
  std::vector<NameChange> changes;
  size_t durableChanges = 0;
  size_t durableBytesBefore = 0;  // Writes before this operation index are durable.
  const std::string synced = WithoutTrailingSlash(directory);
  for (size_t i = 0; i < cut; ++i) {
    const FileOperation& op = record.at(i);
    switch (op.kind) {
      case FileOperation::kCreate:
        names[NameIn(directory, op.path)] = files.size();
        // A named creation is a name change, but an unnamed one is not, since that file is on no
        // disk; `names` still maps the made-up path so its writes and its link find it.
        changes.push_back({{{NameIn(directory, op.path), files.size()}}});
        files.emplace_back();
        break;
      case FileOperation::kCreateUnnamed:
        names[NameIn(directory, op.path)] = files.size();
        files.emplace_back();
        break;
      case FileOperation::kLink: {
        const std::string from = NameIn(directory, op.path);
        const std::string to = NameIn(directory, op.to);
        const size_t file = names.at(from);
        names.erase(from);
        names[to] = file;
        // Only the target enters the change list, as the made-up name never reached the disk.
        changes.push_back({{{to, file}}});
        break;
      }
      case FileOperation::kWrite: {
        FileBytes& file = files.at(names.at(NameIn(directory, op.path)));
        file.writes.emplace_back(i, op.bytes);
        break;
      }
      case FileOperation::kRename: {
        const std::string from = NameIn(directory, op.path);
        const std::string to = NameIn(directory, op.to);
        const size_t file = names.at(from);
        names.erase(from);
        names[to] = file;
        // Both names change in one step, so no possible disk holds the file under both names or
        // under neither.
        changes.push_back({{{from, kNoFileAtAll}, {to, file}}});
        break;
      }
      case FileOperation::kExchange: {
        const std::string a = NameIn(directory, op.path);
        const std::string b = NameIn(directory, op.to);
        const size_t first = names.at(a);
        const size_t second = names.at(b);
        names[a] = second;
        names[b] = first;
        // Both names swap in one change, so no possible disk shows half an exchange.
        changes.push_back({{{a, second}, {b, first}}});
        break;
      }
      case FileOperation::kRemove: {
        const std::string name = NameIn(directory, op.path);
        // Removing a name the replay does not know adds no change.
        if (names.erase(name) > 0) changes.push_back({{{name, kNoFileAtAll}}});
        break;
      }
      // A SyncAll makes every name change so far and every write at an earlier index durable.
      case FileOperation::kSyncAll:
        durableChanges = changes.size();
        durableBytesBefore = i;
        break;
      case FileOperation::kSyncDirectory:
        // A folder sync covers name changes only, and only for this directory, compared without
        // trailing slashes.
        if (WithoutTrailingSlash(op.path) == synced) durableChanges = changes.size();
        break;
      // Neither finishing nor abandoning changes a name or a byte in this model.
      case FileOperation::kFinish:
      case FileOperation::kAbandon:
        break;
    }
  }

  std::vector<PossibleDisk> disks;
  // With 2 durable changes out of 5, kept runs 2 to 5, giving 4 name states times 3 Unsynced
  // modes, 12 disks.
  for (size_t kept = durableChanges; kept <= changes.size(); ++kept) {
    std::map<std::string, size_t> onDisk = beforeNames;
    for (size_t c = 0; c < kept; ++c) {
      for (const auto& [name, file] : changes[c].names) {
        if (file == kNoFileAtAll) {
          onDisk.erase(name);
        } else {
          onDisk[name] = file;
        }
      }
    }
    for (const Unsynced unsynced : {Unsynced::kLost, Unsynced::kHalfKept, Unsynced::kKept}) {
      PossibleDisk disk;
      disk.how = "cut after " + std::to_string(cut) + " of " + std::to_string(record.size()) + " operations, " +
                 std::to_string(kept - durableChanges) + " of " + std::to_string(changes.size() - durableChanges) +
                 " unsynced name changes kept, " + Describe(unsynced);
      // The same durable boundary and mode hold for every file of this disk at once.
      for (const auto& [name, file] : onDisk) disk.files[name] = BytesOnDisk(files[file], durableBytesBefore, unsynced);
      disks.push_back(std::move(disk));
    }
  }
  return disks;
}

std::vector<std::string> BrokenPromises(const DiskState& disk, const RunPromise& promise, bool ended) {
  std::vector<std::string> broken;
  // A name passes if its bytes equal its complete conversion or what it held before; temporary
  // names and the exchange record are not checked.
  for (const auto& [name, bytes] : disk) {
    // The run's own files: its temporary files and the record of its
    // exchanges, which the model sees beside the outputs.
    if (IsTemporaryName(name) || name == ExchangeRecord::kName) continue;
    const auto conversion = promise.converted.find(name);
    const auto earlier = promise.before.find(name);
    const bool complete = conversion != promise.converted.end() && bytes == conversion->second;
    const bool unchanged = earlier != promise.before.end() && bytes == earlier->second;
    if (!complete && !unchanged) {
      broken.push_back(name + " holds " + std::to_string(bytes.size()) +
                       " bytes that are neither what it held before nor its complete conversion");
    }
  }
  for (const auto& [name, bytes] : promise.before) {
    // Any name from before the run that is missing counts as broken, whatever the cut.
    if (disk.count(name) == 0) broken.push_back(name + " is gone");
  }
  if (ended) {
    // Checked only at the final cut; `converted.at` throws for a reported name that has no
    // conversion.
    for (const std::string& name : promise.reported) {
      const auto found = disk.find(name);
      if (found == disk.end() || found->second != promise.converted.at(name)) {
        broken.push_back(name + " was reported converted but is not");
      }
    }
  }
  return broken;
}

CutReport CheckEveryCut(const std::string& directory, const RunPromise& promise, const OperationRecord& record) {
  constexpr size_t kViolationsShown = 5;
  CutReport report;
  // Cuts run from 0 through record.size(), so a record of 3 operations tries 4 cuts, the last one
  // counting as the ended run.
  for (size_t cut = 0; cut <= record.size(); ++cut) {
    ++report.cuts;
    for (const PossibleDisk& disk : DisksAfterCut(directory, promise.before, record, cut)) {
      ++report.disks;
      for (const std::string& broken : BrokenPromises(disk.files, promise, cut == record.size())) {
        // Every disk is still counted, but only the first five violation messages are kept.
        if (report.violations.size() < kViolationsShown) report.violations.push_back(disk.how + ": " + broken);
      }
    }
  }
  return report;
}
