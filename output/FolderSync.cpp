/*
 * Syncs a run's output folder and, where that is refused, falls back to one whole-file-system sync
 * if it reaches files; NextAfterFolderSync picks the step, SyncEntries takes it.
 */
#include "output/FolderSync.h"

AfterFolderSync NextAfterFolderSync(const Result& synced, bool syncAllReachesFiles) {
  if (synced.done() || synced.why() == Result::Why::kUnsupported) return AfterFolderSync::kDurable;
  if (synced.why() == Result::Why::kRefused && syncAllReachesFiles) return AfterFolderSync::kSyncAll;
  return AfterFolderSync::kFailed;
}

bool SyncEntries(FileSystem& fileSystem, const Folder& run) {
  // The folder `run` sits within is synced, or `run` itself where it sits within none.
  const Folder& output = run.within() != nullptr ? *run.within() : run;
  const Result synced = fileSystem.SyncFolder(output);
  // Asked only where the folder sync calls for it: it may look the file
  // system up.
  const bool refused = synced.why() == Result::Why::kRefused;
  switch (NextAfterFolderSync(synced, refused && fileSystem.SyncAllReachesFiles(run))) {
    case AfterFolderSync::kDurable: return true;
    case AfterFolderSync::kSyncAll: return fileSystem.SyncAll(run);
    case AfterFolderSync::kFailed: return false;
  }
  return false;
}
