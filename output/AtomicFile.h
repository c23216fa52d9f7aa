#pragma once
// The safe output file: bytes go to a new temporary file in the run's
// folder beside the target, readable by its owner alone, which replaces the target only once it is
// complete and on disk. Until then, and whenever anything fails, whatever
// stood at the target path stays as it was.
//
// One file on its own: write, then Commit(). Many files at once (one sync
// for all of them): write and Finish() each, SyncAll over their run folder,
// then Replace() each and SyncDirectory, then TakeReplaced() each.
//
// The output is always a new file. Its owner, group, permission bits and
// ACL are chosen (ChooseOutputAttributes) from those of the regular file it
// replaces, as found by one look at the name before anything is written, and
// those of the input: never more readable than the input. In place, the
// file replaced must still be the input when the output takes its path.

#include <memory>
#include <string>

#include "output/PutInPlace.h"
#include "output/RunFolder.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "platform/Folder.h"
#include "platform/TextOutput.h"

class AtomicFile : public TextOutput {
 public:
  // Looks at `name` in `folder` (FileSystem::MayReplace) and creates the
  // temporary file in `run`, the run folder made in `folder`
  // (output/RunFolder.h): without a name where nothing stands at
  // `name` and the system has such files (see FileSystem::CreateUnnamed),
  // or else exclusively, under a name that never ends in ".pid" (see
  // TemporaryPathBeside). is_open() tells whether that worked; it fails as
  // well when `name` is no place for a new file. `input` tells the opened
  // input (by default: no owners known, so the file system's own choice
  // stands). Both folders stay as they are while this object lives.
  AtomicFile(const Folder& folder, const Folder& run, const std::string& name, const FileFacts& input = FileFacts(),
             FileSystem& fileSystem = CurrentFileSystem());

  // The same for a file on its own, by its path: its folder is opened, and
  // a run folder made there, for this file alone.
  explicit AtomicFile(const std::string& path, const FileFacts& input = FileFacts(),
                      FileSystem& fileSystem = CurrentFileSystem());

  // Removes the temporary file unless it replaced the target, and lets go of
  // the replaced file.
  ~AtomicFile() override;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool is_open() const { return file_ != FileSystem::kNoFile; }

  // Writes out everything, gives the file its owner, group, permission bits
  // and extended attributes (FileSystem::Finish) and closes it, unless it
  // has no name yet; the memory for gathered bytes is given back. Returns
  // false, with the temporary file removed, when this or any earlier write
  // failed.
  bool Finish();

  // Renames the finished file onto the target name, or links it there when
  // it has no name (should a file have taken the name meanwhile, as another
  // run into the same folder does, it is replaced as a rename would). Call
  // it only once the file is on disk (FileSystem::SyncAll over its run
  // folder after Finish). Returns false, with the temporary file removed
  // and the target untouched, when that fails.
  bool Replace();

  // What the last rename into place did: where it failed because, in
  // place, the file at the input's name was no longer the input as it was
  // read (Renamed::Outcome::kChanged), where that file stays.
  const Renamed& Placed() const { return placed_; }

  // Hands over the file that stood at the path, held open since the output
  // was created (FileSystem::Target::held), for the caller to Release;
  // kNoFile when none is held. This object no longer holds it then.
  FileSystem::Handle TakeReplaced();

  // Finish, SyncAll, Replace and SyncDirectory, for one file on its own;
  // a file made by its path removes its run folder then.
  bool Commit();

  // Removes the temporary file without touching the target.
  void Discard();

  // The temporary file's name in the run folder; empty for a file without
  // a name.
  const std::string& TemporaryName() const { return temporaryName_; }

  // The number of bytes written to the file so far.
  uint64_t BytesWritten() const { return written_; }

 protected:
  bool Drain(std::string_view bytes) override;
  // Zero bytes go to the file as a hole where the system can.
  bool DrainZeros(uint64_t count) override;

 private:
  void Open();
  void CreateTemporaryFile();
  bool LinkUnnamedFile();
  bool RenameIntoPlace();

  FileSystem& fileSystem_;
  // For a file on its own: the folders it opened itself.
  std::unique_ptr<Folder> ownFolder_;
  std::unique_ptr<RunFolder> ownRun_;
  const Folder* folder_;
  const Folder* run_;
  std::string name_;
  std::string temporaryName_;  // Empty when there is no named temporary file.
  FileSystem::Handle file_ = FileSystem::kNoFile;
  FileSystem::Target target_;  // What stood at the name when the file was created.
  FileFacts input_;
  OutputAttributes attributes_;  // What the output is given.
  Renamed placed_;
  bool unnamed_ = false;  // The file has no name until Replace links it.
  bool finished_ = false;
  uint64_t written_ = 0;
  uint64_t position_ = 0;  // Where the next bytes go: the bytes and zeros drained so far.
};
