// What the run believes of a mounted file system: the table of mounts read
// exactly as the kernel writes it, and the decisions taken on a record, by
// tables of lines and of records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "system/posix/MountInfo.h"
#include "system/posix/MountRecord.h"

namespace {

// Used below as the record types of a FUSE mount and an exFAT mount, beside the constants
// linux/magic.h gives for the other types.
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kExfat = 0x2011BAB0;

// ParseMountLine either refuses a line or yields two things. From after the lone "-" separator it
// takes the type, the source and the super options. From before it, it takes the mount point.
// Octal escapes are undone: in the escaped row, \040 turns into a blank and \134 into a backslash,
// giving the source "x - y\z".
TEST(MountRecordTest, MountLinesAreReadAsTheKernelWritesThem) {
  const struct {
    const char* what;
    std::string line;
    bool read;
    std::string type, source, superOptions, point;
  } rows[] = {
      {"a plain FUSE mount",
       "61 30 0:52 / /home/bob/m rw,nosuid,nodev,relatime shared:33 - fuse.bobfs bobfs rw,user_id=4242,group_id=4242",
       true, "fuse.bobfs", "bobfs", "rw,user_id=4242,group_id=4242", "/home/bob/m"},
      // The kernel escapes only blank, tab, line feed and backslash: a
      // vertical tab or a form feed stands as it is, inside its field.
      {"a vertical tab in the name", "61 30 0:52 / /home/bob/m rw,nosuid,nodev - fuse.bobfs x\v0\v0 rw,user_id=4242",
       true, "fuse.bobfs", "x\v0\v0", "rw,user_id=4242", "/home/bob/m"},
      {"escaped blanks and a backslash", "61 30 0:52 / /mnt/a\\040b rw - fuse x\\040-\\040y\\134z rw,user_id=0",
       true, "fuse", "x - y\\z", "rw,user_id=0", "/mnt/a b"},
      {"no tags", "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw", true, "ext4", "/dev/sda1", "rw", "/"},
      {"several tags", "22 1 8:1 / / rw shared:1 master:2 propagate_from:3 - ext4 /dev/sda1 rw", true, "ext4",
       "/dev/sda1", "rw", "/"},
      {"a blank doubled", "61 30 0:52 / /m rw - fuse x  rw,user_id=0", false, "", "", "", ""},
      {"a field short after the separator", "61 30 0:52 / /m rw - fuse rw,user_id=0", false, "", "", "", ""},
      {"a field more after the separator", "61 30 0:52 / /m rw - fuse x y rw,user_id=0", false, "", "", "", ""},
      {"no separator", "61 30 0:52 / /m rw fuse x rw,user_id=0 a", false, "", "", "", ""},
      {"a stray backslash", "61 30 0:52 / /m rw - fuse x\\y rw,user_id=0", false, "", "", "", ""},
      {"a short escape", "61 30 0:52 / /m rw - fuse x rw,user_id=0\\04", false, "", "", "", ""},
      {"no device", "61 30 052 / /m rw - fuse x rw", false, "", "", "", ""},
      {"a line feed left", "61 30 0:52 / /m rw - fuse x rw\n", true, "fuse", "x", "rw\n", "/m"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh MountLine for each row, so that no field left by an earlier row can pass a check.
    MountLine found;
    ASSERT_EQ(ParseMountLine(row.line, found), row.read);
    // A refused line leaves nothing in found worth checking.
    if (!row.read) continue;
    EXPECT_EQ(found.type, row.type);
    EXPECT_EQ(found.source, row.source);
    EXPECT_EQ(found.superOptions, row.superOptions);
    EXPECT_EQ(found.point, row.point);
  }
  // Device numbers are read whole. The minor 65537 is wider than 16 bits and must come back
  // unchanged.
  MountLine device;
  ASSERT_TRUE(ParseMountLine("61 30 259:65537 / /m rw - ext4 x rw", device));
  EXPECT_EQ(device.major, 259u);
  EXPECT_EQ(device.minor, 65537u);

  // OptionValue matches only whole option names and needs an "=" after the name. A name given
  // twice with different values is refused. A repeat with the same value, as in
  // "user_id=7,rw,user_id=7", is accepted and yields 7.
  std::string value;
  EXPECT_TRUE(OptionValue("rw,user_id=4242,group_id=7", "user_id", value));
  EXPECT_EQ(value, "4242");
  EXPECT_FALSE(OptionValue("rw,xuser_id=0,group_id=0", "user_id", value));
  EXPECT_FALSE(OptionValue("rw,user_id", "user_id", value));
  EXPECT_FALSE(OptionValue("rw,user_id=0,user_id=4242", "user_id", value));
  EXPECT_TRUE(OptionValue("user_id=7,rw,user_id=7", "user_id", value));
  EXPECT_EQ(value, "7");
}

// Builds a record as the kernel would report it, known and with the given type and mount flags.
// makerTold says whether the mount told who made it, and maker is that user id, 0 when not told.
MountRecord Record(unsigned long type, bool noSetId, bool noDevices, bool makerTold = false, uint32_t maker = 0) {
  MountRecord record;
  record.known = true;
  record.type = type;
  record.noSetId = noSetId;
  record.noDevices = noDevices;
  record.makerTold = makerTold;
  record.maker = maker;
  return record;
}

// MayFollowLink takes the link's owner, then the user running. On a mount no user may have made, a
// link of root or of the runner is followed, and one of another user never is. On the runner's own
// FUSE mount, the runner follows root's links and its own, yet root follows none.
TEST(MountRecordTest, ALinksOwnerIsBelievedOnlyOnAMountNoUserMayHaveMade) {
  constexpr uint32_t kRoot = 0;
  constexpr uint32_t kAlice = 1000;  // The runner, where not root.
  constexpr uint32_t kBob = 4242;
  const struct {
    const char* what;
    MountRecord record;
    bool anyUser;
    bool rootsLinkForRoot, alicesLinkForAlice, rootsLinkForAlice, bobsLinkForRoot;
  } rows[] = {
      {"ext4 root mounted", Record(EXT4_SUPER_MAGIC, false, false), false, true, true, true, false},
      {"an fstab user mount (nosuid, nodev)", Record(EXT4_SUPER_MAGIC, true, true), true, false, false, false, false},
      {"nosuid alone", Record(EXT4_SUPER_MAGIC, true, false), true, false, false, false, false},
      {"nodev alone", Record(EXT4_SUPER_MAGIC, false, true), true, false, false, false, false},
      {"a udisks exFAT stick", Record(kExfat, true, true), true, false, false, false, false},
      // Whoever mounted a tmpfs, the kernel gave each file in it its owner.
      {"/tmp as tmpfs (nosuid, nodev)", Record(TMPFS_MAGIC, true, true), false, true, true, true, false},
      {"ramfs", Record(RAMFS_MAGIC, true, true), false, true, true, true, false},
      {"FUSE, bob's", Record(kFuse, true, true, true, kBob), true, false, false, false, false},
      {"FUSE, root's", Record(kFuse, true, true, true, kRoot), false, true, true, true, false},
      {"FUSE, maker untold", Record(kFuse, false, false, false), true, false, false, false, false},
      {"FUSE, alice's own", Record(kFuse, true, true, true, kAlice), true, false, true, true, false},
      {"nothing known", MountRecord(), true, false, false, false, false},
  };
  // tmpfs and ramfs count as made by no user even with nosuid and nodev. ext4 with either flag
  // counts as possibly a user's, and so does any FUSE mount not known to be root's.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(AnyUserMayHaveMade(row.record), row.anyUser);
    EXPECT_EQ(MayFollowLink(row.record, kRoot, kRoot), row.rootsLinkForRoot);
    EXPECT_EQ(MayFollowLink(row.record, kAlice, kAlice), row.alicesLinkForAlice);
    EXPECT_EQ(MayFollowLink(row.record, kRoot, kAlice), row.rootsLinkForAlice);
    EXPECT_EQ(MayFollowLink(row.record, kBob, kRoot), row.bobsLinkForRoot);
  }
}

// SyncfsReachesFiles is true here only for ext4, tmpfs and btrfs. A record with nothing known gets
// the same answers as FAT: no syncfs reach and kAlways folding.
TEST(MountRecordTest, WhatAFileSystemDoesFollowsFromItsType) {
  const struct {
    const char* what;
    MountRecord record;
    bool syncfs;
    NameFolding folding;
  } rows[] = {
      {"ext4", Record(EXT4_SUPER_MAGIC, false, false), true, NameFolding::kPerFolder},
      {"tmpfs", Record(TMPFS_MAGIC, true, true), true, NameFolding::kNever},
      {"btrfs", Record(BTRFS_SUPER_MAGIC, false, false), true, NameFolding::kNever},
      {"FAT", Record(MSDOS_SUPER_MAGIC, true, true), false, NameFolding::kAlways},
      {"exFAT", Record(kExfat, true, true), false, NameFolding::kAlways},
      {"FUSE", Record(kFuse, true, true, true, 0), false, NameFolding::kAlways},
      {"NFS", Record(NFS_SUPER_MAGIC, false, false), false, NameFolding::kNever},
      {"nothing known", MountRecord(), false, NameFolding::kAlways},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(SyncfsReachesFiles(row.record), row.syncfs);
    EXPECT_EQ(FoldingOf(row.record), row.folding);
  }
}

// The record of the folder the test runs in is the kernel's: known, of the
// folder's device, and the same record at every asking.
TEST(MountRecordTest, AFileSystemIsLearnedOncePerDevice) {
  // O_PATH opens the folder without reading it. The descriptor is only handed to fstat and to
  // MountFactsOf.
  const int fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  // MountFactsOf returns a reference kept per device, so the second asking must give the very same
  // object, which is checked by address.
  MountFacts& first = MountFactsOf(fd);
  EXPECT_TRUE(first.record.known);
  EXPECT_EQ(first.record.device, static_cast<uint64_t>(info.st_dev));
  EXPECT_EQ(&MountFactsOf(fd), &first);
  ::close(fd);
  // A descriptor that is not open gives an unknown record instead of a failure.
  EXPECT_FALSE(MountFactsOf(-1).record.known);
}

}  // namespace
