#pragma once
// The safe output file: bytes go to a new temporary file beside the target,
// which replaces the target only on Commit(). Until then, and whenever
// anything fails, whatever stood at the target path stays as it was.

#include <cstdint>
#include <string>

#include "platform/TextOutput.h"

class AtomicFile : public TextOutput {
 public:
  // Creates the temporary file in the directory of `path`, exclusively, under
  // a name that never ends in ".pid". is_open() tells whether that worked; it
  // fails as well when `path` names a directory.
  explicit AtomicFile(const std::string& path);

  // Removes the temporary file unless it was committed.
  ~AtomicFile() override;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // Writes out everything; when it replaces a file, gives it that file's
  // owner, group and permission bits (each where the process may set it and
  // the file system keeps it) and syncs it; then renames it onto the target
  // path (a symbolic link there is replaced, its target left alone). Returns
  // false, with the temporary file removed and the target untouched, when
  // any step or any earlier write failed.
  bool Commit();

  // Removes the temporary file without touching the target.
  void Discard();

  const std::string& TemporaryPath() const { return temporaryPath_; }

 protected:
  bool Drain(std::string_view bytes) override;

 private:
  bool TakeOverOwnershipAndSync();

  std::string path_;
  std::string temporaryPath_;
  intptr_t fd_ = -1;  // A file descriptor, or a Windows handle; -1 when closed.
};
