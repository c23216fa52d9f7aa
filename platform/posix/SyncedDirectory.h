#pragma once
// A directory that outputs are written into, open for the syncs that make
// them durable (Linux).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/FileSystem.h"

// Whether the file system that holds the open `fd` is known to put every
// file's bytes and every directory entry on disk with one syncfs() (ext4,
// XFS, Btrfs, F2FS, and tmpfs and ramfs, which have no disk). FUSE, NFS,
// CIFS and any other are not: syncfs() does not reach a FUSE daemon, for
// one. Their files are each synced with fsync() instead.
bool SyncfsHonoured(int fd);

class SyncedDirectory {
 public:
  // Opens `path`; nullptr when it cannot be opened at all. Opened before
  // outputs are written, a failure to write any of them back is reported to
  // the syncs that follow.
  static std::unique_ptr<SyncedDirectory> Open(const std::string& path);
  ~SyncedDirectory();
  SyncedDirectory(const SyncedDirectory&) = delete;
  SyncedDirectory& operator=(const SyncedDirectory&) = delete;

  // Puts the bytes of every finished file of the file system on disk: one
  // syncfs() where that is honoured; elsewhere each file was synced when it
  // was finished, and there is nothing left to do.
  bool SyncAll() const;

  // Puts the directory's entries on disk: fsync() of the directory, or,
  // where the process may write into it but not read it, syncfs() where that
  // is honoured. False where neither can be done.
  bool SyncEntries() const;

  // Takes the directory for this run: runs `whileAlone` first where no other
  // run has it, and keeps other runs from thinking so until it is closed.
  // An exclusive lock of the directory while `whileAlone` runs, a shared one
  // after (flock(), which ends with the process however it ends).
  void Enter(const std::function<void()>& whileAlone);

  // Whether the directory gives new files a default ACL (or may: one that
  // cannot be read is taken to).
  bool DefaultAcl() const { return defaultAcl_; }

  // The attributes a new copy of an input of permission bits `inputMode`
  // gets here (NewFileAttributes), worked out once for each mode.
  OutputAttributes NewFile(uint32_t inputMode);

 private:
  SyncedDirectory() = default;

  std::string path_;
  int directory_ = -1;  // Open for reading, or -1 where it may not be read.
  int anchor_ = -1;     // What syncfs() runs on: the directory, or an unnamed file in it.
  bool syncfs_ = false;
  bool defaultAcl_ = false;
  std::mutex mutex_;
  std::map<uint32_t, OutputAttributes> newFiles_;
};
