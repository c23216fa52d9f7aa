#pragma once
// What a disk may hold after a power cut in the middle of a run.
//
// A recording file system does every call for real and notes each one that
// succeeded, in the order they were made. The model replays that record up
// to a cut point and gives every disk a power cut there could leave behind
// in the output directory. It assumes what a journaling file system
// promises, and no more:
// - The files as they stood before the run are durable.
// - The bytes written to a file are durable once a later SyncAll covers
//   them; a SyncFolder does not make bytes durable.
// - Name changes (create, rename, link, remove) are durable once
//   a later SyncAll or SyncFolder of their directory covers them. A file
//   created without a name is on no disk until its link.
// - Name changes reach the disk in the order they were made, so after a cut
//   the directory holds the durable ones plus any first few of the ones not
//   covered yet (from none of them to all of them).
// - Bytes not covered by a sync may be lost in any part; the model tries
//   all of them lost, the first half of them kept and all of them kept, the
//   same for every file at once.

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "StandInFileSystem.h"

struct FileOperation {
  enum Kind {
    kCreate,
    kCreateUnnamed,  // `path` is a made-up name in the directory, "(unnamed N)", never on disk.
    kWrite,
    kFinish,
    kAbandon,
    kSyncAll,
    kRename,
    kExchange,  // `path` and `to` swap their files.
    kLink,
    kSyncDirectory,
    kRemove
  };
  Kind kind;
  std::string path;   // The file (written, finished, ...), the directory synced, or a rename's source.
  std::string to;     // A rename's or a link's target.
  std::string bytes;  // The bytes of a write.
};
using OperationRecord = std::vector<FileOperation>;

// Does every call through `inner` and records each one that succeeded. A
// run folder's files are recorded as if in its output folder: temporary
// names are never outputs' names, and a power cut treats both folders alike.
class RecordingFileSystem : public ForwardingFileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& inner = SystemFileSystem()) : ForwardingFileSystem(inner) {}

  bool SyncAll(const Folder& run) override;
  Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                const std::string& to) override;
  Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder, const std::string& b) override;
  Result MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                    const std::string& to) override;
  Result SyncFolder(const Folder& folder) override;
  Result Remove(const Folder& folder, const std::string& name) override;

  OperationRecord Record() const;

  // Records `operation` where `done`, for a file of this file system;
  // returns `done`. `make` does the call, under the record's lock, so that
  // the record keeps the order of the calls.
  template <typename Make>
  auto Note(Make&& make, FileOperation operation) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto done = make();
    if (done) record_.push_back(std::move(operation));
    return done;
  }

 protected:
  // Files are recorded at the path they were created at.
  std::unique_ptr<OutputFile> Wrap(std::unique_ptr<OutputFile> file, const Folder& folder,
                                   const std::string& name) override;

 private:
  mutable std::mutex mutex_;  // Held across each call, so the record keeps the order of the calls.
  OperationRecord record_;
  size_t unnamed_ = 0;  // Unnamed files created so far.
};

// The files of one directory by name, with their bytes.
using DiskState = std::map<std::string, std::string>;

struct PossibleDisk {
  std::string how;  // Which possibility this is, for messages.
  DiskState files;
};

// Every disk that a power cut after the first `cut` operations of `record`
// may leave in `directory`, which held `before` when the record began.
std::vector<PossibleDisk> DisksAfterCut(const std::string& directory, const DiskState& before,
                                        const OperationRecord& record, size_t cut);

// What a run promises about its output directory after a power cut.
struct RunPromise {
  DiskState before;                 // What the directory held before the run.
  DiskState converted;              // The complete conversion of each file that converts.
  std::set<std::string> reported;   // The files the run showed no message for.
};

// How `disk` breaks `promise`; nothing when it keeps it. At every moment a
// name that held a file before holds it still, or its complete conversion;
// any other name (but a temporary one) holds a complete conversion. Once the
// run `ended`, every file it reported on as converted is.
std::vector<std::string> BrokenPromises(const DiskState& disk, const RunPromise& promise, bool ended);

struct CutReport {
  size_t cuts = 0;                      // Cut points tried.
  size_t disks = 0;                     // Possible disks checked over all of them.
  std::vector<std::string> violations;  // The first few broken promises, with where.
};

// Checks the promise on every disk of every cut point of `record`; the cut
// after the last operation counts as a run that ended.
CutReport CheckEveryCut(const std::string& directory, const RunPromise& promise, const OperationRecord& record);
