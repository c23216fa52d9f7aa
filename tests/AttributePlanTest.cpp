// What a finished output ends with when its file system or the process
// refuses some of its attributes: never more open than the attributes
// chosen for it, and no refusal taken for a failure, nor a failure for a
// refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "output/AttributePlan.h"

namespace {

using Why = Result::Why;

// kRunner and kRunnersGroup are the process's own user and group; kAlice and kAlicesGroup are
// another user's.
constexpr uint32_t kRunner = 1000, kRunnersGroup = 1000, kAlice = 1001, kAlicesGroup = 1001;

// A file whose acts change a state in memory, or are refused: "owner",
// "group", "mode" and "remove" by their names, an extended attribute by its
// own.
class FileInMemory : public OutputFile {
 public:
  // `refusals` maps an act's name to the Why it fails with; an act not in it succeeds.
  explicit FileInMemory(std::map<std::string, Why> refusals) : refusals_(std::move(refusals)) {}

  // The starting state is that of a file the runner has just created: its owner and group, bits
  // 0600.
  uint32_t owner = kRunner;
  uint32_t group = kRunnersGroup;
  uint32_t mode = 0600;
  std::map<std::string, std::string> extended;
  // Every act tried, refused or not, in order; the tests look at the first and the last.
  std::vector<std::string> acts;

  Result Write(std::string_view) override { return Result::Done(); }
  Result WriteZeros(uint64_t) override { return Result::Done(); }
  void WriteOut(uint64_t, uint64_t) override {}
  void DropCached(uint64_t, uint64_t) override {}
  Result Finish(const OutputAttributes&) override { return Result::Done(); }
  Result Sync() override { return Result::Done(); }
  Result Close() override { return Result::Done(); }
  // Reports the state in memory, so the plan can see which owner and group the file has already.
  bool LookAt(Entry& found) override {
    found.isFile = true;
    found.owner = owner;
    found.group = group;
    found.mode = mode;
    return true;
  }
  Result SetOwner(uint32_t newOwner, uint32_t newGroup) override {
    // The comma operator sets both in one statement.
    return Act("owner", [&] { owner = newOwner, group = newGroup; });
  }
  Result SetGroup(uint32_t newGroup) override { return Act("group", [&] { group = newGroup; }); }
  Result SetMode(uint32_t newMode) override { return Act("mode", [&] { mode = newMode; }); }
  Result SetExtended(const std::string& name, const std::string& value) override {
    return Act(name, [&] { extended[name] = value; });
  }
  Result RemoveExtended(const std::string& name) override {
    // Every removal is the act "remove", whatever entry it removes.
    return Act("remove", [&] { extended.erase(name); });
  }
  Result Link(const Folder&, const std::string& name) override { return Unsupported(name); }
  Result LinkThroughPath(const Folder&, const std::string& name) override { return Unsupported(name); }

 private:
  template <typename Change>
  Result Act(const std::string& name, Change change) {
    // Recorded before the refusal check, so refused acts appear in `acts` as well.
    acts.push_back(name);
    const auto refused = refusals_.find(name);
    // The failure carries the act's name, which the first test checks as the cause.
    if (refused != refusals_.end()) return Result::Failed("act", name, 1, refused->second);
    change();
    return Result::Done();
  }

  static Result Unsupported(const std::string& name) { return Result::Failed("link", name, -1, Why::kUnsupported); }

  std::map<std::string, Why> refusals_;
};

const std::string kAcl = "acl bytes";

// Alice's file with her group, an ACL and a user attribute: bits 0640, 0600
// without the ACL, 0600 without the group.
OutputAttributes AlicesAttributes() {
  OutputAttributes attributes;
  attributes.ownerKept = true;
  attributes.owner = kAlice;
  attributes.group = kAlicesGroup;
  attributes.mode = 0640;
  attributes.extended = {{kAccessAclEntry, kAcl}, {"user.note", "n"}};
  // The bits given where the ACL is not; the row with the ACL refused expects 0604.
  attributes.modeWithoutAcl = 0604;
  // The bits given where Alice's group is not; rows without her group expect 0600.
  attributes.modeWithoutGroup = 0600;
  // An ACL may come from the folder, so an output without an ACL of its own has it removed (second
  // test).
  attributes.aclInherited = true;
  return attributes;
}

// The rows show the order of the acts: owner, mode, ACL, user attribute, each failure stopping the
// rest; a refusal of the owner with kRefused still tries the group alone, one with kUnsupported
// does not.
TEST(AttributePlanTest, RefusalsLeaveTheOutputNoMoreOpenThanChosen) {
  const struct {
    const char* what;
    std::map<std::string, Why> refusals;
    bool done;
    uint32_t owner, group, mode;
    bool hasAcl, hasNote;
  } rows[] = {
      {"nothing refused: everything given", {}, true, kAlice, kAlicesGroup, 0640, true, true},
      {"the owner refused to this process: the group alone, the ACL kept",
       {{"owner", Why::kRefused}}, true, kRunner, kAlicesGroup, 0640, true, true},
      {"owner and group refused: no group bits and no ACL",
       {{"owner", Why::kRefused}, {"group", Why::kRefused}}, true, kRunner, kRunnersGroup, 0600, false, true},
      {"a file system without owners: the group is not tried alone",
       {{"owner", Why::kUnsupported}}, true, kRunner, kRunnersGroup, 0600, false, true},
      {"the ACL refused: the bits that let in nobody it keeps out",
       {{kAccessAclEntry, Why::kUnsupported}}, true, kAlice, kAlicesGroup, 0604, false, true},
      {"a user attribute the file system cannot keep is left out",
       {{"user.note", Why::kOther}}, true, kAlice, kAlicesGroup, 0640, true, false},
      {"permission bits refused: the file keeps its own",
       {{"mode", Why::kUnsupported}}, true, kAlice, kAlicesGroup, 0600, true, true},
      {"the owner failing otherwise fails the output",
       {{"owner", Why::kOther}}, false, kRunner, kRunnersGroup, 0600, false, false},
      {"the bits failing otherwise fail the output",
       {{"mode", Why::kOther}}, false, kAlice, kAlicesGroup, 0600, false, false},
      {"the ACL failing otherwise fails the output",
       {{kAccessAclEntry, Why::kOther}}, false, kAlice, kAlicesGroup, 0640, false, false},
  };
  for (const auto& row : rows) {
    // A fresh file for each row, so no row sees another's state.
    FileInMemory file(row.refusals);
    const Result given = GiveAttributes(file, AlicesAttributes());
    EXPECT_EQ(given.done(), row.done) << row.what;
    EXPECT_EQ(file.owner, row.owner) << row.what;
    EXPECT_EQ(file.group, row.group) << row.what;
    EXPECT_EQ(file.mode, row.mode) << row.what;
    EXPECT_EQ(file.extended.count(kAccessAclEntry), row.hasAcl ? 1u : 0u) << row.what;
    EXPECT_EQ(file.extended.count("user.note"), row.hasNote ? 1u : 0u) << row.what;
    // A failure keeps its cause: the act that failed.
    if (!row.done) {
      // Each failing row refuses one act only, so the first entry of its map is the act that
      // failed.
      EXPECT_EQ(given.name(), row.refusals.begin()->first) << row.what;
    }
  }
}

TEST(AttributePlanTest, AnInheritedAclGoesUnlessTheOutputTakesOneOfItsOwn) {
  const struct {
    const char* what;
    bool listsAcl, inherited;
    std::map<std::string, Why> refusals;
    bool done, removed;
  } rows[] = {
      {"made where an ACL may be inherited, none listed", false, true, {}, true, true},
      {"made in a private folder, none listed", false, false, {}, true, false},
      {"an ACL of its own replaces the inherited one", true, true, {}, true, false},
      {"the group not given: the ACL is not given, and any inherited goes",
       true, false, {{"owner", Why::kRefused}, {"group", Why::kRefused}}, true, true},
      {"a file system without ACLs refuses the removal", false, true, {{"remove", Why::kUnsupported}}, true, true},
      {"a removal failing otherwise fails the output", false, true, {{"remove", Why::kOther}}, false, true},
  };
  for (const auto& row : rows) {
    OutputAttributes attributes = AlicesAttributes();
    // Clears the user attribute too, so the ACL's removal is the last act left to make.
    if (!row.listsAcl) attributes.extended.clear();
    attributes.aclInherited = row.inherited;
    FileInMemory file(row.refusals);
    // The file starts with an ACL as if its folder gave it one.
    file.extended[kAccessAclEntry] = "inherited";
    EXPECT_EQ(GiveAttributes(file, attributes).done(), row.done) << row.what;
    // A removal, where made, is the last act.
    EXPECT_EQ(file.acts.back() == "remove", row.removed) << row.what;
  }
}

TEST(AttributePlanTest, AFileThatHasItsOwnerAndGroupIsSparedTheChange) {
  OutputAttributes attributes = AlicesAttributes();
  attributes.owner = kRunner;
  attributes.group = kRunnersGroup;
  // The owner act would fail the output, so a success shows it was not tried; the first act is the
  // mode.
  FileInMemory file({{"owner", Why::kOther}});
  EXPECT_TRUE(GiveAttributes(file, attributes).done());
  EXPECT_EQ(file.acts.front(), "mode");
}

TEST(AttributePlanTest, TheDaclIsGivenAloneWhereTheOwnerIsRefused) {
  OutputAttributes attributes;
  // Only a security entry, so the owner and mode acts bring no extended entry into the comparison
  // below.
  attributes.extended = {{kSecurityEntry, "descriptor"}};
  const struct {
    const char* what;
    std::map<std::string, Why> refusals;
    bool done;
    std::vector<std::string> given;
  } rows[] = {
      {"owner and DACL given together", {}, true, {kSecurityEntry}},
      {"the owner refused: the DACL alone", {{kSecurityEntry, Why::kRefused}}, true, {kDaclEntry}},
      {"the DACL refused as well: the output fails",
       {{kSecurityEntry, Why::kRefused}, {kDaclEntry, Why::kRefused}}, false, {}},
  };
  for (const auto& row : rows) {
    FileInMemory file(row.refusals);
    EXPECT_EQ(GiveAttributes(file, attributes).done(), row.done) << row.what;
    std::vector<std::string> given;
    // `extended` is a std::map, so names come out sorted; the row with both refused ends with no
    // entry at all.
    for (const auto& entry : file.extended) given.push_back(entry.first);
    EXPECT_EQ(given, row.given) << row.what;
  }
}

}  // namespace
