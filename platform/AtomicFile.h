#pragma once
// The safe output file: bytes go to a new temporary file beside the target,
// which replaces the target only once it is complete and on disk. Until
// then, and whenever anything fails, whatever stood at the target path stays
// as it was.
//
// One file on its own: write, then Commit(). Many files at once (one sync
// for all of them): write and Finish() each, SyncAll over their directory,
// then Replace() each and SyncDirectory, then KeepSwappedOut() each.
//
// Given spare files (a directory run), an output that replaces a file is
// written over a spare rather than into a new file, and swaps places with
// the file it replaces, which becomes a spare in turn.

#include <string>

#include "platform/FileSystem.h"
#include "platform/SpareFiles.h"
#include "platform/TextOutput.h"

class AtomicFile : public TextOutput {
 public:
  // Creates the temporary file in the directory of `path`: without a name
  // where nothing stands at `path` and the system has such files (see
  // FileSystem::CreateUnnamed), or else exclusively, under a name that never
  // ends in ".pid" (see TemporaryPathBeside). is_open()
  // tells whether that worked; it fails as well when `path` is no place for
  // a new file (FileSystem::MayReplace). With `spares`, a spare that may be
  // reused takes the place of a new temporary file.
  explicit AtomicFile(const std::string& path, FileSystem& fileSystem = CurrentFileSystem(),
                      SpareFiles* spares = nullptr);

  // Removes the temporary file unless it replaced the target.
  ~AtomicFile() override;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool is_open() const { return file_ != FileSystem::kNoFile; }

  // Writes out everything, readies the file to take the target's place
  // (FileSystem::Finish) and closes it, unless it has no name yet; the
  // memory for gathered bytes is given back. Returns false, with the
  // temporary file removed, when this or any earlier write failed.
  bool Finish();

  // Renames the finished file onto the target path, links it there when it
  // has no name, or swaps it with the file there when there are spares.
  // Call it only once the file is on disk (FileSystem::SyncAll over its
  // directory after Finish). Returns false, with the temporary file removed
  // and the target untouched, when that fails.
  bool Replace();

  // Hands the file that Replace swapped out to the spares. Call it only once
  // the swap is on disk (FileSystem::SyncDirectory); without it, the file is
  // removed with this object.
  void KeepSwappedOut();

  // Finish, SyncAll, Replace and SyncDirectory, for one file on its own.
  bool Commit();

  // Removes the temporary file without touching the target.
  void Discard();

  // The temporary file's path; empty for a file without a name.
  const std::string& TemporaryPath() const { return temporaryPath_; }

  // The number of bytes written to the file so far.
  uint64_t BytesWritten() const { return written_; }

 protected:
  bool Drain(std::string_view bytes) override;

 private:
  bool WriteOverSpare();
  void CreateTemporaryFile();
  bool LinkUnnamedFile();

  FileSystem& fileSystem_;
  std::string path_;
  SpareFiles* spares_;
  std::string temporaryPath_;  // Empty when there is no temporary file.
  FileSystem::Handle file_ = FileSystem::kNoFile;
  FileSystem::Standing standing_ = FileSystem::Standing::kNothing;  // At the path, when opened.
  bool reused_ = false;        // The temporary file is a spare written over.
  bool unnamed_ = false;       // The file has no name until Replace links it.
  bool finished_ = false;
  bool swappedOut_ = false;  // The temporary path holds the file that stood at the path.
  uint64_t written_ = 0;
};
