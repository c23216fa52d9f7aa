#pragma once
// Which file systems take names that differ for one (Linux).

// Whether a name in the folder open at `fd` may reach a file stored under
// another name, as the kernel reports its file system: FAT (whose lookups
// also take 8.3 short names), exFAT, NTFS, HFS+ and JFS, SMB shares, a
// folder ext4 or F2FS fold letter case in (marked casefold), and FUSE file
// systems, whose own rules no kernel report tells. true also where the
// kernel tells nothing.
bool FoldsNamesAt(int fd);
