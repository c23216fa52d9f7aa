// What an output may replace, and how it takes its name: in place only the
// input as it was read (one look that finds any of its facts changed tells
// a changed file); a file another program holds for a moment is waited for,
// a while at most.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "StandInFileSystem.h"
#include "output/PutInPlace.h"
#include "output/Replaceable.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PutInPlaceTest, AnyChangeToTheReadInputIsSeen) {
  FileFacts input;
  input.ownersKnown = true;
  input.owner = 1000;
  input.group = 100;
  input.storedMode = 0640;
  input.id = FileId{7, 42};
  input.state = {3, 1700000000, 5, 1700000001, 6};
  Entry seen;
  seen.isFile = true;
  seen.mode = 0640;
  seen.id = FileId{7, 42};
  seen.owner = 1000;
  seen.group = 100;
  seen.state = input.state;
  const struct {
    const char* change;
    std::function<void(Entry&)> make;
    bool asRead;              // Before an exchange, the change time counts...
    bool asReadAfterExchange; // ... after one, which moves it, it does not.
  } cases[] = {
      {"none", [](Entry&) {}, true, true},
      {"appended to", [](Entry& e) { e.state.size = 4; }, false, false},
      {"written over", [](Entry& e) { e.state.modifiedPart = 9; }, false, false},
      {"its times set back", [](Entry& e) { e.state.changed = 1700000099; }, false, true},
      {"chmod", [](Entry& e) { e.mode = 0600; }, false, false},
      {"chown", [](Entry& e) { e.owner = 1001; }, false, false},
      {"chgrp", [](Entry& e) { e.group = 101; }, false, false},
      {"another file", [](Entry& e) { e.id.inode = 43; }, false, false},
      {"another file system", [](Entry& e) { e.id.device = 8; }, false, false},
      {"a folder", [](Entry& e) { e.isFile = false; e.isFolder = true; }, false, false},
  };
  for (const auto& c : cases) {
    Entry found = seen;
    c.make(found);
    EXPECT_EQ(IsAsRead(found, input, true), c.asRead) << c.change;
    EXPECT_EQ(IsAsRead(found, input, false), c.asReadAfterExchange) << c.change << ", after an exchange";
  }
}

TEST(PutInPlaceTest, WhatALookFoundDecidesWhatMayBeReplaced) {
  FileFacts input;
  input.ownersKnown = true;
  input.id = FileId{7, 42};
  const Result looked = Result::Done();
  const Result refused = Result::Failed("open", "R1.pid", 13);
  using Standing = FileSystem::Standing;
  const struct {
    const char* what;
    Standing standing;
    bool readOnly;
    FileId id;
    const Result& look;
    bool mayReplace;
    bool isInput;
  } cases[] = {
      {"nothing", Standing::kNothing, false, {}, looked, true, false},
      {"the input", Standing::kFile, false, {7, 42}, looked, true, true},
      {"another file", Standing::kFile, false, {7, 43}, looked, true, false},
      {"a link to the input", Standing::kOther, false, {7, 99}, looked, true, false},
      {"a folder", Standing::kFolder, false, {7, 42}, looked, false, false},
      {"a read-only file", Standing::kFile, true, {}, looked, false, false},
      {"a name that could not be looked at", Standing::kNothing, false, {}, refused, false, false},
  };
  for (const auto& c : cases) {
    FileSystem::Target found;
    found.standing = c.standing;
    found.readOnly = c.readOnly;
    found.id = c.id;
    EXPECT_EQ(MayReplace(c.look, found), c.mayReplace) << c.what;
    EXPECT_EQ(IsTheInput(found, input), c.isInput) << c.what;
  }
  FileSystem::Target theInput;
  theInput.standing = Standing::kFile;
  theInput.id = input.id;
  input.ownersKnown = false;
  EXPECT_FALSE(IsTheInput(theInput, input)) << "where the system tells no file's identity";
}

// A rename that finds the file at the name held by another program for a
// moment is tried again, a second at most; any other failure is final.
TEST(PutInPlaceTest, ARenameWaitsForABusyFileAWhileAtMost) {
  class Busy : public ForwardingFileSystem {
   public:
    Busy() : ForwardingFileSystem(SystemFileSystem()) {}
    Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                  const std::string& to) override {
      if (++calls <= busyFor) return Result::Failed("MoveFileExA", to, 32, why);
      return ForwardingFileSystem::Rename(fromFolder, from, toFolder, to);
    }
    int calls = 0;
    int busyFor = 0;
    Result::Why why = Result::Why::kBusy;
  };
  const struct {
    const char* what;
    int busyFor;
    Result::Why why;
    bool done;
    int calls;
  } cases[] = {
      {"busy for a moment", 3, Result::Why::kBusy, true, 4},
      {"busy for good", 1000, Result::Why::kBusy, false, 20},
      {"refused", 1000, Result::Why::kOther, false, 1},
  };
  for (const auto& c : cases) {
    const fs::path dir = fs::temp_directory_path() / ("korvane-busy-" + std::to_string(std::random_device()()));
    ASSERT_TRUE(fs::create_directory(dir));
    Put(dir / "R1.pid", "old");
    Put(dir / ".korvane-abcdef.tmp", "new");
    const Folder folder(dir.string());
    Busy busy;
    busy.busyFor = c.busyFor;
    busy.why = c.why;
    const Renamed placed = PutInPlace(busy, folder, ".korvane-abcdef.tmp", folder, "R1.pid", nullptr);
    EXPECT_EQ(placed.done(), c.done) << c.what;
    EXPECT_EQ(busy.calls, c.calls) << c.what;
    EXPECT_EQ(Get(dir / "R1.pid"), c.done ? "new" : "old") << c.what;
    fs::remove_all(dir);
  }
}

}  // namespace
