#pragma once
// A folder that outputs are written into, open for the syncs that make them
// durable (Linux).

#include <memory>

// Whether the file system that holds the open `fd` is known to put every
// file's bytes and every directory entry on disk with one syncfs() (ext4,
// XFS, Btrfs, F2FS, and tmpfs and ramfs, which have no disk). FUSE, NFS,
// CIFS and any other are not: syncfs() does not reach a FUSE daemon, for
// one. Their files are each synced with fsync() instead.
bool SyncfsHonoured(int fd);

class SyncedDirectory {
 public:
  // Readies the held folder `folder` (O_RDONLY, or O_PATH where it may not
  // be read; not owned) for syncs; nullptr when it cannot be. Readied before
  // outputs are written, a failure to write any of them back is reported to
  // the syncs that follow.
  static std::unique_ptr<SyncedDirectory> Open(int folder);
  ~SyncedDirectory();
  SyncedDirectory(const SyncedDirectory&) = delete;
  SyncedDirectory& operator=(const SyncedDirectory&) = delete;

  // Puts the bytes of every finished file of the file system on disk: one
  // syncfs() where that is honoured; elsewhere each file was synced when it
  // was finished, and there is nothing left to do.
  bool SyncAll() const;

  // Puts the folder's entries on disk: fsync() of the folder, or, where the
  // process may write into it but not read it, syncfs() where that is
  // honoured. False where neither can be done.
  bool SyncEntries() const;

 private:
  SyncedDirectory() = default;

  int directory_ = -1;  // The folder, where it may be read.
  int anchor_ = -1;     // What syncfs() runs on: the folder, or an unnamed file of ours in it.
  bool syncfs_ = false;
};
