#pragma once
// Which file systems one syncfs() puts on disk whole (Linux).

// Whether the file system that holds the open `fd` is known to put every
// file's bytes and every directory entry on disk with one syncfs() (ext4,
// XFS, Btrfs, F2FS, and tmpfs and ramfs, which have no disk). FUSE, NFS,
// CIFS and any other are not: syncfs() does not reach a FUSE daemon, for
// one. Their files are each synced with fsync() instead.
bool SyncfsHonoured(int fd);
