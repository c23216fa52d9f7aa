// What an output may replace, and how it takes its name: in place only the
// input as it was read (one look that finds any of its facts changed tells
// a changed file); a file another program holds for a moment is waited for,
// a while at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Opening.h"
#include "FileBytes.h"
#include "StandInFileSystem.h"
#include "output/PutInPlace.h"
#include "output/Replaceable.h"
#include "system/OwnNames.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder with an input, R1.pid ("old"), and a finished output
// beside it under a temporary name (".korvane-abcdef.tmp", "new").
fs::path OldAndNew(const std::string& prefix) {
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(std::random_device()()));
  fs::create_directory(dir);
  Put(dir / "R1.pid", "old");
  Put(dir / ".korvane-abcdef.tmp", "new");
  return dir;
}

// An input with three names: the run's own replacement of another of them
// moves its change time (the exchange) and takes a link (the removal); that
// alone is no change, but any change beyond what the run took is, and so is
// the same change where the run took nothing.
TEST(PutInPlaceTest, OnlyTheRunsOwnNamesChangeAHardLinkedInputUnseen) {
  FileFacts input;
  input.identified = true;
  input.storedMode = 0644;
  input.id = FileId{9, 77};
  input.state = {3, 1700000000, 5, 1700000001, 6, 3};
  Entry seen;
  seen.isFile = true;
  seen.mode = 0644;
  seen.id = input.id;
  seen.state = input.state;
  seen.state.changed = 1700000050;
  const struct {
    const char* change;
    unsigned taken;  // Names the run took from the file before the look.
    uint64_t links;
    std::function<void(Entry&)> make;
    bool asRead;
  } cases[] = {
      {"a name taken by another", 0, 2, [](Entry&) {}, false},
      {"the run's exchange of another name", 1, 3, [](Entry&) {}, true},
      {"the run's removal of another name", 1, 2, [](Entry&) {}, true},
      {"two names gone, one the run's", 1, 1, [](Entry&) {}, false},
      {"a name added", 1, 4, [](Entry&) {}, false},
      {"written over as well", 2, 2, [](Entry& e) { e.state.modifiedPart = 9; }, false},
      {"appended to as well", 2, 2, [](Entry& e) { e.state.size = 4; }, false},
      {"chmod as well", 2, 2, [](Entry& e) { e.mode = 0600; }, false},
  };
  unsigned taken = 0;
  for (const auto& c : cases) {
    for (; taken < c.taken; ++taken) NoteOwnNameTaken(input.id);
    Entry found = seen;
    found.state.links = c.links;
    c.make(found);
    EXPECT_EQ(IsAsRead(found, input, true), c.asRead) << c.change;
  }
  // A file of one name was no other name's.
  FileFacts single = input;
  single.id = FileId{9, 78};
  single.state.links = 1;
  NoteOwnNameTaken(single.id);
  Entry found = seen;
  found.id = single.id;
  found.state.links = 1;
  EXPECT_FALSE(IsAsRead(found, single, true));
}

TEST(PutInPlaceTest, AnyChangeToTheReadInputIsSeen) {
  FileFacts input;
  input.ownersKnown = true;
  input.identified = true;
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
  input.identified = true;
  input.id = FileId{7, 42};
  const Result looked = Result::Done();
  const Result refused = Result::Failed("open", "R1.pid", 13);
  using Standing = FileSystem::Standing;
  const struct {
    const char* what;
    Standing standing;
    bool readOnly;
    bool inUse;
    FileId id;
    const Result& look;
    bool mayReplace;
    bool isInput;
  } cases[] = {
      {"nothing", Standing::kNothing, false, false, {}, looked, true, false},
      {"the input", Standing::kFile, false, false, {7, 42}, looked, true, true},
      {"another file", Standing::kFile, false, false, {7, 43}, looked, true, false},
      {"a link to the input", Standing::kOther, false, false, {7, 99}, looked, true, false},
      {"a folder", Standing::kFolder, false, false, {7, 42}, looked, false, false},
      {"a read-only file", Standing::kFile, true, false, {}, looked, false, false},
      {"a name that could not be looked at", Standing::kNothing, false, false, {}, refused, false, false},
      // In place the input's hold decides whether a writer has it.
      {"the input, in use by another program", Standing::kFile, false, true, {7, 42}, looked, true, true},
      {"another file, in use by another program", Standing::kFile, false, true, {7, 43}, looked, false, false},
  };
  for (const auto& c : cases) {
    FileSystem::Target found;
    found.standing = c.standing;
    found.readOnly = c.readOnly;
    found.inUse = c.inUse;
    found.id = c.id;
    EXPECT_EQ(MayReplace(c.look, found, input), c.mayReplace) << c.what;
    EXPECT_EQ(IsTheInput(found, input), c.isInput) << c.what;
  }
  FileSystem::Target theInput;
  theInput.standing = Standing::kFile;
  theInput.id = input.id;
  input.identified = false;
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
    const fs::path dir = OldAndNew("korvane-busy-");
    ASSERT_EQ(Get(dir / "R1.pid"), "old");
    {
      // Let go of before the folder is removed: Windows holds it.
      const Folder folder = FolderAt(dir.string());
      Busy busy;
      busy.busyFor = c.busyFor;
      busy.why = c.why;
      const Renamed placed =
          PutInPlace(busy, folder, ".korvane-abcdef.tmp", folder, "R1.pid", nullptr, FileSystem::Holding(), [] {});
      EXPECT_EQ(placed.done(), c.done) << c.what;
      EXPECT_EQ(busy.calls, c.calls) << c.what;
      EXPECT_EQ(Get(dir / "R1.pid"), c.done ? "new" : "old") << c.what;
    }
    fs::remove_all(dir);
  }
}

// A name found free in a folder that folds names is taken only while it
// is still free: what came there since (or at a name the folder takes it
// for) stays, and the outcome says the name was taken. Where the file
// system cannot move so, a last look decides.
TEST(PutInPlaceTest, AFreeNameIsTakenOnlyWhileFree) {
  class NoMoveIfFree : public ForwardingFileSystem {
   public:
    NoMoveIfFree() : ForwardingFileSystem(SystemFileSystem()) {}
    Result MoveIfFree(const Folder&, const std::string&, const Folder&, const std::string& to) override {
      return Result::Failed("renameat2", to, 22, Result::Why::kUnsupported);
    }
  };
  const struct {
    const char* what;
    bool moveIfFree;
    const char* name;
    bool done;
  } cases[] = {
      {"free", true, "R2.pid", true},
      {"taken since", true, "R1.pid", false},
      {"free, no such move", false, "R2.pid", true},
      {"taken since, no such move", false, "R1.pid", false},
  };
  for (const auto& c : cases) {
    const fs::path dir = OldAndNew("korvane-free-");
    {
      const Folder folder = FolderAt(dir.string());
      NoMoveIfFree without;
      FileSystem& fileSystem = c.moveIfFree ? SystemFileSystem() : without;
      const Renamed placed = PutAtFreeName(fileSystem, folder, ".korvane-abcdef.tmp", folder, c.name);
      EXPECT_EQ(placed.done(), c.done) << c.what;
      EXPECT_EQ(Get(dir / "R1.pid"), "old") << c.what;
      if (c.done) {
        EXPECT_EQ(Get(dir / c.name), "new") << c.what;
      } else {
        EXPECT_EQ(placed.cause.why(), Result::Why::kTaken) << c.what;
        EXPECT_EQ(Get(dir / ".korvane-abcdef.tmp"), "new") << c.what;
      }
    }
    fs::remove_all(dir);
  }
}

// In place where the system holds files against writers (Windows): the
// input is looked at through its hold and replaced only while that shows it
// as it was read; where the system cannot replace a held file, the hold is
// let go of right before the move. A program writing the file is waited
// for a while, and what it wrote stays.
TEST(PutInPlaceTest, AHeldInputIsReplacedOnlyAsItWasRead) {
  FileFacts input;
  input.identified = true;
  input.storedMode = 0x20;  // The attributes it was read with.
  input.id = FileId{7, 42};
  input.state = {3, 1700000000, 0, 1700000001, 0};
  Entry asRead;
  asRead.isFile = true;
  asRead.mode = 0x20;
  asRead.id = input.id;
  asRead.state = input.state;
  Entry appended = asRead;
  appended.state.size = 4;
  appended.state.modified = appended.state.changed = 1700000002;
  Entry another = asRead;
  another.id.inode = 43;

  // Holds that show what `look` gives for the n-th hold (0: the one taken
  // as the output was made), or are refused as busy where it gives none.
  class Holds : public ForwardingFileSystem {
   public:
    Holds() : ForwardingFileSystem(SystemFileSystem()) {}
    class Held : public HeldInput {
     public:
      Held(Holds& holds, Entry entry) : holds_(holds), entry_(entry) { ++holds_.holding; }
      ~Held() override { --holds_.holding; }
      Result LookAt(Entry& found) override {
        found = entry_;
        return Result::Done();
      }

     private:
      Holds& holds_;
      Entry entry_;
    };
    Holding Hold(int n) {
      Holding holding;
      const Entry* entry = look(n);
      if (entry == nullptr) {
        holding.result = Result::Failed("CreateFileA", "R1.pid", 32, Result::Why::kBusy);
      } else {
        holding.file = std::make_unique<Held>(*this, *entry);
      }
      return holding;
    }
    Holding HoldInput(const Folder&, const std::string&) override { return Hold(++holds); }
    Result AddName(const Folder& folder, const std::string& name, const Folder& toFolder,
                   const std::string& to) override {
      if (!secondNames) return Result::Failed("link", to, 95, Result::Why::kUnsupported);
      return ForwardingFileSystem::AddName(folder, name, toFolder, to);
    }
    Result RenameOntoHeld(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                          const std::string& to) override {
      ++heldRenames;
      if (heldRename.done()) return ForwardingFileSystem::Rename(fromFolder, from, toFolder, to);
      return heldRename;
    }
    Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                  const std::string& to) override {
      ++renames;
      heldAtRename = heldAtRename || holding > 0;
      return ForwardingFileSystem::Rename(fromFolder, from, toFolder, to);
    }
    std::function<const Entry*(int)> look;
    Result heldRename = Result::Done();
    bool secondNames = true;
    int holds = 0;  // Holds taken again.
    int holding = 0;
    int heldRenames = 0;
    int renames = 0;
    bool heldAtRename = false;
  };
  const Result unsupported = Result::Failed("SetFileInformationByHandle", "R1.pid", 87, Result::Why::kUnsupported);
  const Result busy = Result::Failed("SetFileInformationByHandle", "R1.pid", 32, Result::Why::kBusy);
  const Result done = Result::Done();
  using Outcome = Renamed::Outcome;
  const struct {
    const char* what;
    std::function<const Entry*(int)> look;
    const Result& heldRename;
    bool secondNames;  // Whether the file system gives a file a second name.
    Outcome outcome;
    int holdsAgain;  // Holds taken after the one the output was made with.
    int renames;     // Renames after letting go.
  } cases[] = {
      {"as read, replaced while held", [&](int) { return &asRead; }, done, true, Outcome::kDone, 0, 0},
      {"as read, let go of just before the move", [&](int) { return &asRead; }, unsupported, true, Outcome::kDone, 1,
       1},
      {"as read, let go of, no second names", [&](int) { return &asRead; }, unsupported, false, Outcome::kDone, 0, 1},
      {"written to in the instant before the move", [&](int n) { return n == 0 ? &asRead : &appended; },
       unsupported, true, Outcome::kChanged, 1, 2},
      {"another file at the second name after the move", [&](int n) { return n == 0 ? &asRead : &another; },
       unsupported, true, Outcome::kDone, 1, 1},
      {"appended to before the hold", [&](int) { return &appended; }, unsupported, true, Outcome::kChanged, 0, 0},
      {"another file at the name", [&](int) { return &another; }, done, true, Outcome::kChanged, 0, 0},
      {"a writer lets go of it unchanged", [&](int n) { return n < 3 ? nullptr : &asRead; }, unsupported, true,
       Outcome::kDone, 4, 1},
      {"a writer lets go of it appended to", [&](int n) { return n < 3 ? nullptr : &appended; }, unsupported, true,
       Outcome::kChanged, 3, 0},
      {"a writer keeps it to the end", [&](int) { return nullptr; }, unsupported, true, Outcome::kChanged, 20, 0},
      {"another program keeps it from being replaced", [&](int) { return &asRead; }, busy, true, Outcome::kFailed,
       19, 0},
  };
  for (const auto& c : cases) {
    const fs::path dir = OldAndNew("korvane-held-");
    ASSERT_EQ(Get(dir / "R1.pid"), "old");
    {
      const Folder folder = FolderAt(dir.string());
      Holds holds;
      holds.look = c.look;
      holds.heldRename = c.heldRename;
      holds.secondNames = c.secondNames;
      bool letGo = false;
      const Renamed placed = PutInPlace(holds, folder, ".korvane-abcdef.tmp", folder, "R1.pid", &input, holds.Hold(0),
                                        [&] { letGo = true; });
      EXPECT_EQ(letGo, c.renames > 0 && c.secondNames) << c.what << ": the output let go of before a second look";
      EXPECT_EQ(placed.outcome, c.outcome) << c.what;
      EXPECT_EQ(placed.kept, Renamed::Kept::kAtItsName) << c.what;
      EXPECT_EQ(Get(dir / "R1.pid"), c.outcome == Outcome::kDone ? "new" : "old") << c.what;
      EXPECT_EQ(holds.holds, c.holdsAgain) << c.what;
      EXPECT_EQ(holds.renames, c.renames) << c.what;
      EXPECT_FALSE(holds.heldAtRename) << c.what << ": a hold kept while moving onto the held file";
      EXPECT_EQ(holds.holding, 0) << c.what << ": a hold left";
    }
    // Nothing beside the name: no second name, and the output only where
    // it never moved (its file object removes it then).
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> moved{"R1.pid"};
    const std::vector<std::string> unmoved{".korvane-abcdef.tmp", "R1.pid"};
    if (c.look(1) == &another) {
      // What is not the input is left as it is, wherever it is found.
      EXPECT_EQ(left.size(), 2u) << c.what;
    } else {
      EXPECT_EQ(left, c.renames + (c.heldRename.done() && c.outcome == Outcome::kDone) > 0 ? moved : unmoved)
          << c.what;
    }
    fs::remove_all(dir);
  }
}

}  // namespace
