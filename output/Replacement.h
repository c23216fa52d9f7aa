#pragma once
// The replacement of one output's name: one look at what stands there
// before anything is written, the attributes the output takes (from that
// and from the input), the temporary file it is written to, and the steps
// that put it in place. Until it is in place, and whenever anything fails,
// whatever stood at the name stays as it was.
//
// Many outputs at once, with one sync for all of them: write each to
// file() and Finish() it; SyncAll over their run folder where it reaches
// the files (FileSystem::SyncAllReachesFiles); Replace() each, then
// SyncEntries (output/FolderSync.h); then let go of what each replaced (TakeReplaced).

#include <memory>
#include <string>

#include "output/HeldBudget.h"
#include "output/OutputNames.h"
#include "output/PutInPlace.h"
#include "output/TemporaryFile.h"
#include "system/FileFacts.h"
#include "system/FileSystem.h"
#include "system/Folder.h"

class Replacement {
 public:
  // Looks at `name` in `folder` (FileSystem::LookAtTarget, MayReplace) and
  // creates the temporary file in `run`, the run folder made in `folder`
  // (output/RunFolder.h), without a name where nothing stands at `name`.
  // is_open() tells whether that worked. `input` tells the opened input
  // (no owners known: the file system's own choice stands). Both folders
  // stay as they are while this object lives.
  // In place, the input is held against writers from here until it is
  // replaced, where the system has such holds (FileSystem::HoldInput).
  // A file another program has open without letting it be replaced is not
  // replaced, unless it is the input itself: in place, that hold decides.
  // The file found at `name` is held, and a file without a name made,
  // only where `held` has a place for it. `held` stays while this object
  // lives, and the file it hands over (TakeReplaced).
  // A file found that is stored under another name than `name` (`names`:
  // OutputNames::ReachesItself) is not replaced; where the folder folds
  // names, a name found free is taken only while it is still free
  // (TemporaryFile::Place).
  Replacement(FileSystem& fileSystem, const Folder& folder, const Folder& run, const std::string& name,
              const FileFacts& input, HeldBudget& held, const OutputNames& names);

  bool is_open() const { return temporary_ != nullptr; }

  // The file the output is written to; only while is_open().
  OutputFile& file() { return temporary_->file(); }

  // Gives the written file its owner, group, permission bits and extended
  // attributes, syncs it by itself where the run folder's SyncAll would
  // not reach it, and closes it unless it has no name yet. The first call
  // that failed, with the temporary file removed, when that fails.
  Result Finish();

  // Puts the finished file at the name (TemporaryFile::Place; in place,
  // only while the input stands there as it was read). Call it only once
  // the file is on disk. False, with the temporary file removed and the
  // name untouched, when that fails; Placed() then tells why.
  bool Replace();

  // What the last Replace did: where it failed because, in place, the file
  // at the name was no longer the input as it was read
  // (Renamed::Outcome::kChanged), where that file stays.
  const Renamed& Placed() const { return placed_; }

  // Hands over the file that stood at the name, held open since the look
  // (FileSystem::Target::held), for the caller to let go of; empty when
  // none is held.
  std::unique_ptr<HeldFile> TakeReplaced() { return std::move(target_.held); }

  // Removes the temporary file without touching the name.
  void Discard() { temporary_.reset(); }

 private:
  FileSystem& fileSystem_;
  const Folder& folder_;
  const Folder& run_;
  std::string name_;
  FileFacts input_;
  FileSystem::Target target_;    // What stood at the name when the file was created.
  bool inPlace_ = false;         // Whether that was the input itself.
  bool onlyIfFree_ = false;      // Whether the name is taken only while free.
  // In place, the input held against writers from before its second
  // reading until it is replaced (FileSystem::HoldInput), or why not.
  FileSystem::Holding holding_;
  OutputAttributes attributes_;  // What the output is given.
  std::unique_ptr<TemporaryFile> temporary_;
  Renamed placed_;
  bool finished_ = false;
};
