#pragma once
// What the run knows of a mounted file system (Linux): one record per
// device, learned once from what the kernel itself reports of it, and the
// decisions taken on such a record, all in this one place.

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "system/Folder.h"

// What the kernel reports of one file system, as the run first met it.
struct MountRecord {
  // Whether the kernel answered at all; a record it did not answer for is
  // taken for the least trusted file system there can be.
  bool known = false;
  uint64_t device = 0;
  // Its type number (statfs f_type): FAT, exFAT, ext4, FUSE, ...
  unsigned long type = 0;
  // The mount's flags (statvfs f_flag): no set-user-ID programs
  // (ST_NOSUID), no device files (ST_NODEV). Every mount a user may make
  // (an /etc/fstab line with "user" or "users", udisks, fusermount) has
  // both; the kernel keeps them, whatever the mount is named.
  bool noSetId = false;
  bool noDevices = false;
  // A FUSE mount only: whether the table of mounts tells who started its
  // program (user_id=, the real user of the process that mounted it), and
  // who. Untold where the table cannot be read, the mount's lines there
  // cannot be read exactly as the kernel writes them, or they disagree.
  bool makerTold = false;
  uint32_t maker = 0;
};

// A record and what the run learned of its file system by using it: calls
// that it refused once it refuses for every file (FUSE, NFS), so they are
// asked once per device, not once per file.
struct MountFacts {
  explicit MountFacts(const MountRecord& learned) : record(learned) {}
  const MountRecord record;
  std::atomic<bool> exchangeRefused{false};   // renameat2(RENAME_EXCHANGE): EINVAL.
  std::atomic<bool> noReplaceRefused{false};  // renameat2(RENAME_NOREPLACE): EINVAL.
  std::atomic<bool> leaseRefused{false};      // fcntl(F_SETLEASE): EINVAL.
  // fgetxattr(), listxattr(): ENOTSUP (a file system, or a FUSE program,
  // without extended attributes): no file there has an ACL or any other.
  std::atomic<bool> extendedRefused{false};
};

// The facts of the file system that holds the open `fd` (an O_PATH
// descriptor will do), of device `device` (its st_dev): learned at the
// first call for that device, from statfs, statvfs and, for a FUSE mount,
// the table of mounts, and kept for the run; safe on several threads at
// once. Where the kernel does not answer, the unknown record (shared, and
// never taught anything), and the next call asks again.
MountFacts& MountFactsOf(int fd, uint64_t device);

// The same, for an `fd` whose device is not yet known (one fstat more).
MountFacts& MountFactsOf(int fd);

// The facts of the file system `folder` is on, by the device it was opened
// on (Folder::device), without asking the system again.
MountFacts& MountFactsOf(const Folder& folder);

// --- The decisions taken on a record. ---

// Whether a user other than root may have made the mount, and so decides
// every owner it shows: any FUSE mount but one whose program root started,
// and any other mount without set-user-ID programs or device files, but a
// file system in memory (tmpfs, ramfs), whose owners are the kernel's
// whoever mounted it.
bool AnyUserMayHaveMade(const MountRecord& record);

// Whether a symbolic link on that file system that shows `owner` may be
// followed by a run of `runner`: one that shows the runner's or root's,
// where that is the kernel's word (no user may have made the mount), or,
// on a FUSE mount the runner itself made, its own word.
bool MayFollowLink(const MountRecord& record, uint32_t owner, uint32_t runner);

// Whether one syncfs() puts every file's bytes and every folder entry of
// that file system on disk: ext2 to ext4, XFS, Btrfs, F2FS, and tmpfs and
// ramfs, which have no disk. Not FUSE (syncfs() does not reach its
// program), NFS, CIFS or any other: their files are each synced.
bool SyncfsReachesFiles(const MountRecord& record);

// Whether names in a folder of that file system may reach a file stored
// under another name: never, always (FAT, whose look-ups also take 8.3
// short names, exFAT, NTFS, HFS+, JFS, SMB shares, FUSE file systems, whose
// own rules no kernel report tells, and an unknown one), or where a folder
// is marked casefold (ext4, F2FS).
enum class NameFolding { kNever, kAlways, kPerFolder };
NameFolding FoldingOf(const MountRecord& record);
