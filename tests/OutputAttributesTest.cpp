// Who may read an output: the bits a file takes where its ACL cannot go
// with it, the ACL it takes under the umask, and which user attributes
// pass to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/MaskedAcl.h"
#include "output/ModeWithoutAcl.h"
#include "output/OutputAttributes.h"

namespace {

// Tag bits of the stored ACL entries. StoredAcl writes any tag as given, so a value outside this
// set, like 0x40 below, makes an entry the readers do not know.
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;

// One ACL entry: its tag, its rwx bits (4 read, 2 write, 1 execute), and the user or group id it
// names, which is 0 where the tag names none.
struct Entry {
  uint16_t tag;
  uint16_t permissions;
  uint32_t id;
};

// An access ACL as the system stores it.
std::string StoredAcl(const std::vector<Entry>& entries) {
  std::string bytes;
  // Writes value little-endian in size bytes.
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  // A four-byte header holding 2 comes first. Then each entry takes eight bytes: two of tag, two
  // of permissions and four of id.
  put(2, 4);
  for (const Entry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

// Worked row: with mode 0640, a named user reads through mask 4 while the owning group's entry is
// 0. Without the ACL, the group bits would let the group in, so they drop and the mode becomes
// 0600.
TEST(ModeWithoutAclTest, LetsInNobodyTheAclKeepsOut) {
  const struct {
    const char* what;
    uint32_t mode;
    std::vector<Entry> acl;
    uint32_t expected;
  } rows[] = {
      {"no ACL: the mode as it is", 0644, {}, 0644},
      {"a named user may read, the group not: the mask is no group's right",
       0640,
       {{kUserObj, 6, 0}, {kUser, 4, 1001}, {kGroupObj, 0, 0}, {kMask, 4, 0}, {kOther, 0, 0}},
       0600},
      {"a named user kept out who would read as a member of the group",
       0640,
       {{kUserObj, 6, 0}, {kUser, 0, 1001}, {kGroupObj, 4, 0}, {kMask, 4, 0}, {kOther, 0, 0}},
       0600},
      {"a named group kept out who would read as others",
       0644,
       {{kUserObj, 6, 0}, {kGroupObj, 4, 0}, {kGroup, 0, 2002}, {kMask, 4, 0}, {kOther, 4, 0}},
       0640},
      {"the mask narrows the named entries it limits",
       0644,
       {{kUserObj, 6, 0}, {kUser, 6, 1001}, {kGroupObj, 6, 0}, {kMask, 4, 0}, {kOther, 4, 0}},
       0644},
      {"entries wider than the mode give nothing beyond it",
       0600,
       {{kUserObj, 7, 0}, {kUser, 7, 1001}, {kGroupObj, 7, 0}, {kMask, 7, 0}, {kOther, 7, 0}},
       0600},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ModeWithoutAcl(row.mode, StoredAcl(row.acl)), row.expected) << row.what;
  }
  // What cannot be read leaves the owner alone.
  EXPECT_EQ(ModeWithoutAcl(0644, "\x02\x00\x00"), 0600u);
  // An entry with an unknown tag makes the whole ACL unreadable. An unreadable ACL narrows the
  // mode to the owner's bits, so 0644 becomes 0600.
  EXPECT_EQ(ModeWithoutAcl(0644, StoredAcl({{kUserObj, 6, 0}, {0x40, 4, 0}})), 0600u);
  std::string otherVersion = StoredAcl({{kUserObj, 6, 0}, {kOther, 4, 0}});
  // The header's first byte changes from 2 to 3, and that ACL is refused like any other unreadable
  // one.
  otherVersion[0] = 3;
  EXPECT_EQ(ModeWithoutAcl(0644, otherVersion), 0600u);
}

// Worked row: umask 027 clears write from the mask (7 to 5) and everything from others (5 to 0).
// The owner's entry and the named entries stay, because the umask's owner bits are 0 here and
// named entries are only bounded through the mask.
TEST(MaskedAclTest, TheUmaskBoundsTheEntriesAsItBoundsTheBits) {
  const struct {
    const char* what;
    std::vector<Entry> acl;
    uint32_t creationMask;
    std::vector<Entry> expected;
  } rows[] = {
      {"077: the mask and others lose all, the named entries stay as they were",
       {{kUserObj, 6, 0}, {kGroupObj, 4, 0}, {kGroup, 4, 4244}, {kMask, 4, 0}, {kOther, 4, 0}},
       077,
       {{kUserObj, 6, 0}, {kGroupObj, 4, 0}, {kGroup, 4, 4244}, {kMask, 0, 0}, {kOther, 0, 0}}},
      {"027: the group keeps reading through the mask, others lose it",
       {{kUserObj, 7, 0}, {kUser, 7, 1001}, {kGroupObj, 5, 0}, {kMask, 7, 0}, {kOther, 5, 0}},
       027,
       {{kUserObj, 7, 0}, {kUser, 7, 1001}, {kGroupObj, 5, 0}, {kMask, 5, 0}, {kOther, 0, 0}}},
      {"the owner's bits of the umask bound the owner's entry",
       {{kUserObj, 7, 0}, {kGroupObj, 4, 0}, {kMask, 4, 0}, {kOther, 4, 0}},
       0222,
       {{kUserObj, 5, 0}, {kGroupObj, 4, 0}, {kMask, 4, 0}, {kOther, 4, 0}}},
      {"no mask entry: the owning group's entry is bounded itself",
       {{kUserObj, 6, 0}, {kGroupObj, 6, 0}, {kOther, 6, 0}},
       022,
       {{kUserObj, 6, 0}, {kGroupObj, 4, 0}, {kOther, 4, 0}}},
      {"a umask of nothing leaves the ACL as it was",
       {{kUserObj, 6, 0}, {kUser, 6, 1001}, {kGroupObj, 4, 0}, {kMask, 6, 0}, {kOther, 4, 0}},
       0,
       {{kUserObj, 6, 0}, {kUser, 6, 1001}, {kGroupObj, 4, 0}, {kMask, 6, 0}, {kOther, 4, 0}}},
  };
  for (const auto& row : rows) {
    // MaskedAcl gives an empty optional when it cannot read its input. Otherwise it gives the
    // stored bytes of the bounded ACL.
    const auto masked = MaskedAcl(StoredAcl(row.acl), row.creationMask);
    ASSERT_TRUE(masked.has_value()) << row.what;
    EXPECT_EQ(*masked, StoredAcl(row.expected)) << row.what;
  }
  // What cannot be read is not passed on.
  EXPECT_FALSE(MaskedAcl("\x02\x00\x00", 022).has_value());
  // An ACL with an unknown tag is not passed on either.
  EXPECT_FALSE(MaskedAcl(StoredAcl({{kUserObj, 6, 0}, {0x40, 4, 0}}), 022).has_value());
}

// The file found where the output goes: a plain file with the given owner, group and mode. It
// carries the one user attribute that HasUserAttribute looks for, and an access ACL only when acl
// is not empty.
FileSystem::Target ReplacedFile(uint32_t owner, uint32_t mode, uint32_t group, std::string acl = "") {
  FileSystem::Target found;
  found.standing = FileSystem::Standing::kFile;
  found.id = FileId{1, 99};  // Not the input.
  found.attributes.ownerKept = true;
  found.attributes.owner = owner;
  found.attributes.group = group;
  found.attributes.mode = mode;
  found.attributes.extended = {{"user.apikey", "secret"}};
  if (!acl.empty()) found.attributes.extended.emplace_back("system.posix_acl_access", std::move(acl));
  return found;
}

// The input's facts, with ownersKnown set so that its owner and group can be compared with the
// replaced file's.
FileFacts Input(uint32_t owner, uint32_t mode, uint32_t group, std::string acl = "") {
  FileFacts input;
  input.ownersKnown = true;
  input.owner = owner;
  input.group = group;
  input.mode = mode;
  input.acl = std::move(acl);
  return input;
}

bool HasUserAttribute(const OutputAttributes& attributes) {
  for (const auto& entry : attributes.extended) {
    if (entry.first == "user.apikey") return true;
  }
  return false;
}

// Worked rows: going from 0620 to 0640 lets the group read where it could only write, so the
// attribute stays behind. Going from 0400 to 0600 changes only the owner's bits, so it passes.
// With another group, 0644 to 0640 passes because everybody could read before. But 0604 fails:
// members of the old group, kept out by its 0 bits, now count as others and may read.
TEST(OutputAttributesTest, UserAttributesPassOnlyToAnOutputNoMoreReadable) {
  const std::string namedUserReads =
      StoredAcl({{kUserObj, 6, 0}, {kUser, 4, 1001}, {kGroupObj, 4, 0}, {kMask, 4, 0}, {kOther, 0, 0}});
  const std::string groupKeptOut =
      StoredAcl({{kUserObj, 6, 0}, {kUser, 4, 1001}, {kGroupObj, 0, 0}, {kMask, 4, 0}, {kOther, 0, 0}});
  const std::string namedUserKeptOut =
      StoredAcl({{kUserObj, 6, 0}, {kUser, 0, 1001}, {kGroupObj, 4, 0}, {kMask, 4, 0}, {kOther, 4, 0}});
  const struct {
    const char* what;
    FileSystem::Target replaced;
    FileFacts input;
    bool passes;
  } rows[] = {
      {"kept whole where the replaced file lets in no more than the input", ReplacedFile(1000, 0644, 1000),
       Input(1000, 0644, 1000), true},
      {"the same owner, narrower: the input's bits, the owner's attributes", ReplacedFile(1000, 0666, 1000),
       Input(1000, 0600, 1000), true},
      {"another owner's attributes stay behind", ReplacedFile(1000, 0644, 1000), Input(1001, 0644, 1001), false},
      {"the group could write the replaced file, not read it: the output lets it read",
       ReplacedFile(1000, 0620, 1000), Input(1000, 0640, 1000), false},
      {"the owner's own bits do not count", ReplacedFile(1000, 0400, 1000), Input(1000, 0600, 1000), true},
      {"another group reads what everybody could read", ReplacedFile(1000, 0644, 1000), Input(1000, 0640, 2000),
       true},
      {"another group reads what only the old group could", ReplacedFile(1000, 0640, 1000),
       Input(1000, 0640, 2000), false},
      {"another group: others may have been the old group, kept out", ReplacedFile(1000, 0604, 1000),
       Input(1000, 0604, 2000), false},
      {"the replaced file's ACL let in a named user, not the group: its mask is no group's right",
       ReplacedFile(1000, 0640, 1000, groupKeptOut), Input(1000, 0640, 1000), false},
      {"the replaced file's ACL kept a named user out whom the output's others let in",
       ReplacedFile(1000, 0644, 1000, namedUserKeptOut), Input(1000, 0604, 1000), false},
      {"the replaced file's ACL let in the group: so may the output",
       ReplacedFile(1000, 0640, 1000, namedUserReads), Input(1000, 0640, 1000), true},
      {"an output with the very ACL of the replaced file", ReplacedFile(1000, 0640, 1000, namedUserReads),
       Input(1000, 0640, 1000, namedUserReads), true},
      {"an output with an ACL the replaced file lacked", ReplacedFile(1000, 0644, 1000),
       Input(1000, 0640, 1000, namedUserReads), false},
      {"the very ACL, but another group", ReplacedFile(1000, 0640, 1000, namedUserReads),
       Input(1000, 0640, 2000, namedUserReads), false},
  };
  // Every row is chosen under umask 022.
  for (const auto& row : rows) {
    EXPECT_EQ(HasUserAttribute(ChooseOutputAttributes(row.replaced, row.input, 022)), row.passes) << row.what;
  }
}

// Under umask 077, mode 0644 becomes 0600. The ACL's mask and others entries drop to 0 while the
// named group keeps its read bit, and that ACL is the only extended attribute chosen.
TEST(OutputAttributesTest, TheUmaskBoundsTheAclTheOutputTakes) {
  const std::string acl =
      StoredAcl({{kUserObj, 6, 0}, {kGroupObj, 4, 0}, {kGroup, 4, 4244}, {kMask, 4, 0}, {kOther, 4, 0}});
  FileSystem::Target nothing;
  const OutputAttributes chosen = ChooseOutputAttributes(nothing, Input(1000, 0644, 1000, acl), 077);
  EXPECT_EQ(chosen.mode, 0600u);
  ASSERT_EQ(chosen.extended.size(), 1u);
  EXPECT_EQ(chosen.extended[0].second,
            StoredAcl({{kUserObj, 6, 0}, {kGroupObj, 4, 0}, {kGroup, 4, 4244}, {kMask, 0, 0}, {kOther, 0, 0}}));
  // One that cannot be read goes nowhere, and leaves the owner alone.
  const OutputAttributes unread = ChooseOutputAttributes(nothing, Input(1000, 0644, 1000, "\x02\x00\x00"), 022);
  EXPECT_EQ(unread.mode, 0600u);
  EXPECT_TRUE(unread.extended.empty());
}

// Whichever side could not be read, both the mode and the mode without ACL fall to 0600, and the
// user attribute is dropped. This happens even where the replaced file's 0644 equals the input's.
TEST(OutputAttributesTest, WhatCouldNotBeReadLetsInTheOwnerAlone) {
  FileFacts unreadInput = Input(1000, 0644, 1000);
  // The input's ACL counts as unread even though acl holds no bytes.
  unreadInput.aclUnread = true;
  FileSystem::Target unreadReplaced = ReplacedFile(1000, 0644, 1000);
  // The replaced file's extended attributes count as unread even though it carries one.
  unreadReplaced.attributes.extendedUnread = true;
  FileSystem::Target nothing;
  const struct {
    const char* what;
    const FileSystem::Target& replaced;
    FileFacts input;
    uint32_t mode;
  } rows[] = {
      {"a new output of an input whose ACL could not be read", nothing, unreadInput, 0600},
      {"the input's unread ACL narrows what a replaced file would keep", unreadReplaced, unreadInput, 0600},
      {"a replaced file whose attributes could not be read, kept", unreadReplaced, Input(1000, 0644, 1000), 0600},
  };
  for (const auto& row : rows) {
    const OutputAttributes chosen = ChooseOutputAttributes(row.replaced, row.input, 022);
    EXPECT_EQ(chosen.mode, row.mode) << row.what;
    EXPECT_EQ(chosen.modeWithoutAcl, row.mode) << row.what;
    EXPECT_FALSE(HasUserAttribute(chosen)) << row.what;
  }
}

// The ACL lets a named user read through mask 4 while the owning group has 0. chosen.mode keeps
// the input's 0640, whose group bits stand for the mask, and modeWithoutAcl drops those bits to
// 0600, as ModeWithoutAcl does.
TEST(OutputAttributesTest, TheBitsWithoutTheAclAreTheInputsNarrowed) {
  const std::string acl =
      StoredAcl({{kUserObj, 6, 0}, {kUser, 4, 1001}, {kGroupObj, 0, 0}, {kMask, 4, 0}, {kOther, 0, 0}});
  FileSystem::Target nothing;
  const OutputAttributes chosen = ChooseOutputAttributes(nothing, Input(1000, 0640, 1000, acl), 022);
  EXPECT_EQ(chosen.mode, 0640u);
  EXPECT_EQ(chosen.modeWithoutAcl, 0600u);
  // Where the group cannot be given, nobody gets in through a group: a
  // plain input's others keep their bits, its group loses them.
  const OutputAttributes plain = ChooseOutputAttributes(nothing, Input(1000, 0654, 1000), 002);
  // 0654 under umask 002 keeps all its bits. Then the group's 5 is cleared while others keep 4,
  // giving 0604.
  EXPECT_EQ(plain.modeWithoutGroup, 0604u);
  // A kept replaced file's 0664 loses its group bits the same way, which also gives 0604.
  const OutputAttributes kept = ChooseOutputAttributes(ReplacedFile(1000, 0664, 1000), Input(1000, 0664, 1000), 022);
  EXPECT_EQ(kept.modeWithoutGroup, 0604u);
}

}  // namespace
