// Who may read an output: the bits a file takes where its ACL cannot go
// with it, and which user attributes pass to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/ModeWithoutAcl.h"
#include "output/OutputAttributes.h"

namespace {

constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;

struct Entry {
  uint16_t tag;
  uint16_t permissions;
  uint32_t id;
};

// An access ACL as the system stores it.
std::string StoredAcl(const std::vector<Entry>& entries) {
  std::string bytes;
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const Entry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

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
  EXPECT_EQ(ModeWithoutAcl(0644, StoredAcl({{kUserObj, 6, 0}, {0x40, 4, 0}})), 0600u);
  std::string otherVersion = StoredAcl({{kUserObj, 6, 0}, {kOther, 4, 0}});
  otherVersion[0] = 3;
  EXPECT_EQ(ModeWithoutAcl(0644, otherVersion), 0600u);
}

FileSystem::Target ReplacedFile(uint32_t owner, uint32_t mode) {
  FileSystem::Target found;
  found.standing = FileSystem::Standing::kFile;
  found.attributes.ownerKept = true;
  found.attributes.owner = owner;
  found.attributes.group = owner;
  found.attributes.mode = mode;
  found.attributes.extended = {{"user.apikey", "secret"}};
  return found;
}

FileFacts Input(uint32_t owner, uint32_t mode, std::string acl = "") {
  FileFacts input;
  input.ownersKnown = true;
  input.owner = owner;
  input.group = owner;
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

TEST(OutputAttributesTest, UserAttributesPassOnlyToAnOutputOfTheSameOwner) {
  // Kept whole where the replaced file lets in no more than the input.
  EXPECT_TRUE(HasUserAttribute(ChooseOutputAttributes(ReplacedFile(1000, 0644), Input(1000, 0644), 022)));
  // The same owner, but wider: the input's bits, the owner's attributes.
  EXPECT_TRUE(HasUserAttribute(ChooseOutputAttributes(ReplacedFile(1000, 0666), Input(1000, 0600), 022)));
  // Another owner's attributes stay behind.
  EXPECT_FALSE(HasUserAttribute(ChooseOutputAttributes(ReplacedFile(1000, 0644), Input(1001, 0644), 022)));
}

TEST(OutputAttributesTest, TheBitsWithoutTheAclAreTheInputsNarrowed) {
  const std::string acl =
      StoredAcl({{kUserObj, 6, 0}, {kUser, 4, 1001}, {kGroupObj, 0, 0}, {kMask, 4, 0}, {kOther, 0, 0}});
  FileSystem::Target nothing;
  const OutputAttributes chosen = ChooseOutputAttributes(nothing, Input(1000, 0640, acl), 022);
  EXPECT_EQ(chosen.mode, 0640u);
  EXPECT_EQ(chosen.modeWithoutAcl, 0600u);
}

}  // namespace
