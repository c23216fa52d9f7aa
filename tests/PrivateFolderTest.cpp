// When a run folder counts as private after the acts that make it so: a
// refusal counts only where the file system leaves nothing more to make
// private, never a failure.
#include <gtest/gtest.h>

#include <cstdint>

#include "output/PrivateFolder.h"

namespace {

using Why = Result::Why;

Result Act(Why why) { return why == Why::kNone ? Result::Done() : Result::Failed("act", "run", 1, why); }

TEST(PrivateFolderTest, ARefusalCountsOnlyWhereNothingMoreCanBeMadePrivate) {
  const struct {
    const char* what;
    Why mode, defaultAcl, accessAcl;
    uint32_t shown;  // The folder's mode after the acts.
    bool keepsModes;
    bool privateFolder;
  } rows[] = {
      {"every act done", Why::kNone, Why::kNone, Why::kNone, 0700, true, true},
      {"a file system without ACLs", Why::kNone, Why::kUnsupported, Why::kUnsupported, 0700, true, true},
      {"the bits refused on a FAT stick", Why::kRefused, Why::kUnsupported, Why::kUnsupported, 0777, false, true},
      {"the bits refused, the folder private as made", Why::kRefused, Why::kNone, Why::kNone, 0700, true, true},
      {"the bits refused where modes are kept, open to others", Why::kRefused, Why::kNone, Why::kNone, 0755, true,
       false},
      {"the bits refused where modes are kept, set-group-ID passed on", Why::kUnsupported, Why::kNone, Why::kNone,
       02700, true, false},
      {"the bits failing otherwise", Why::kOther, Why::kNone, Why::kNone, 0700, true, false},
      {"an ACL removal refused to this process where modes are kept", Why::kNone, Why::kRefused, Why::kNone, 0700,
       true, false},
      {"an ACL removal refused on a file system without modes", Why::kNone, Why::kRefused, Why::kRefused, 0777,
       false, true},
      {"an ACL removal failing otherwise", Why::kNone, Why::kNone, Why::kOther, 0700, false, false},
  };
  for (const auto& row : rows) {
    Entry after;
    after.isFolder = true;
    after.mode = row.shown;
    EXPECT_EQ(IsMadePrivate(Act(row.mode), Act(row.defaultAcl), Act(row.accessAcl), after, row.keepsModes),
              row.privateFolder)
        << row.what;
  }
}

}  // namespace
