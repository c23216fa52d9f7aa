// What makes an output folder's renames durable when its own sync cannot.
#include <gtest/gtest.h>

#include "output/FolderSync.h"

namespace {

using Why = Result::Why;

// A failed folder sync falls back to syncing everything only when it was refused and that wider
// sync reaches files; an unsupported sync still counts as durable.
TEST(FolderSyncTest, AFolderThatCannotBeSyncedByItselfFallsBackOnlyToASyncThatReachesIt) {
  const struct {
    const char* what;
    Why synced;
    bool syncAllReachesFiles;
    AfterFolderSync next;
  } rows[] = {
      {"synced", Why::kNone, false, AfterFolderSync::kDurable},
      {"a file system that cannot sync a folder", Why::kUnsupported, false, AfterFolderSync::kDurable},
      {"a folder the process may not read, on ext4", Why::kRefused, true, AfterFolderSync::kSyncAll},
      {"a folder the process may not read, on a FUSE mount", Why::kRefused, false, AfterFolderSync::kFailed},
      {"a write-back failure", Why::kOther, true, AfterFolderSync::kFailed},
  };
  for (const auto& row : rows) {
    // Only the reason varies, so each row's outcome rests on its Why and reach flag alone.
    const Result synced = row.synced == Why::kNone ? Result::Done() : Result::Failed("fsync", "out", 1, row.synced);
    EXPECT_EQ(NextAfterFolderSync(synced, row.syncAllReachesFiles), row.next) << row.what;
  }
}

}  // namespace
