#pragma once
// The folder a run's temporary files go into, in the output folder.
//
// Where other users may reach the output folder (Linux), it is a private
// folder of the run: owned by the run's user, entered by that user alone,
// without ACLs, under a name no one can foresee, so that no other user can
// read, remove, replace or link to a temporary file; its lock, which only
// the run's user can take, shows the run is alive. On a file system that
// keeps no permission bits (FAT and exFAT sticks) no folder is private, and
// the run's folder is the folder itself, with its lock. Elsewhere (Windows)
// it is the output folder itself, where a running run holds each temporary
// file open and names each in its record (output/RunRecord.h) before it
// makes it.

#include <memory>
#include <string>
#include <vector>

#include "output/ExchangeRecord.h"
#include "output/RunRecord.h"
#include "system/FileSystem.h"
#include "system/Folder.h"

class RunFolder {
 public:
  // Removes what ended runs of this user left in `output` (their temporary
  // files, and their folders where that empties them), then makes this
  // run's folder there through `fileSystem`: a private folder is checked to
  // be the folder just made (this user's, on the output folder's file
  // system, the mode it was made with, no subfolder links, empty, its lock
  // free) before anything is changed or put in it, and one that is not
  // stays exactly as it was found, as does one another run holds; the
  // folder made that cannot be made private is removed at once. A mode it
  // was not made with, or another owner, is the file system's only where a
  // file made readable by its owner alone shows bits for others as well, or
  // another owner: such a file system keeps no modes or owners (and tells
  // its mount's), and
  // the folder made serves as it is (and the folders of ended runs are
  // then cleaned up as it shows them).
  // Made before the first output is written, so that the syncs see a
  // failure to write back any of them. nullptr when none can be made: no
  // output can be written to `output` then.
  static std::unique_ptr<RunFolder> Make(FileSystem& fileSystem, const Folder& output);

  // Removes the run's temporary files left in its own folder, then the
  // folder.
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // The folder the run's temporary files go into.
  const Folder& folder() const { return own_ ? *own_ : output_; }

  // The inputs that ended runs left in their folders, changed since they
  // were read (ExchangeRecord), which Make found: each now at its kept
  // name beside its own, or, where it could not be moved, still in the
  // folder `runFolder` of the output folder.
  struct LeftInput {
    SettledInput input;
    std::string runFolder;
  };
  const std::vector<LeftInput>& inputsFound() const { return found_; }

 private:
  RunFolder(FileSystem& fileSystem, const Folder& output, std::unique_ptr<Folder> own, const std::string& name,
            bool keepsModes = true)
      : fileSystem_(fileSystem), output_(output), own_(std::move(own)), name_(name), keepsModes_(keepsModes) {}

  FileSystem& fileSystem_;
  const Folder& output_;
  std::unique_ptr<Folder> own_;  // The run's own folder; nullptr where there is none.
  // Where there is none, the record of the run's temporary files in the
  // output folder.
  std::unique_ptr<RunRecord> record_;
  std::string name_;             // Its name in `output_`.
  // Where the run has a folder of its own, the record of its exchanges.
  std::unique_ptr<ExchangeRecord> exchanges_;
  std::vector<LeftInput> found_;
  bool keepsModes_;              // Whether its file system keeps modes (and so tells owners).
};
