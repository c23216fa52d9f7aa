#pragma once
// How the renames and links a run made in its output folder become
// durable, whatever the file system cannot do.

#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/Result.h"

// What follows the sync of the output folder (FileSystem::SyncFolder),
// which answered `synced`:
// - kDurable where it was done, or where the file system cannot sync a
//   folder at all: its renames are as durable as it can make them;
// - kSyncAll where the folder could not be synced by itself (the process
//   may write into it, not read it) and one sync of the whole file system
//   reaches every entry (`syncAllReachesFiles`);
// - kFailed otherwise: the renames may not survive a power cut.
enum class AfterFolderSync { kDurable, kSyncAll, kFailed };
AfterFolderSync NextAfterFolderSync(const Result& synced, bool syncAllReachesFiles);

// Makes the entries of the output folder that the run folder `run` was made
// in (or `run` itself, where it is the output folder) durable, as
// NextAfterFolderSync decides. False where they may not be.
[[nodiscard]] bool SyncEntries(FileSystem& fileSystem, const Folder& run);
