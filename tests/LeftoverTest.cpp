// What proves a file an ended run's leftover, and what a file that is not
// proved one answers.
#include <gtest/gtest.h>

#include <string>

#include "output/Leftover.h"

#include "Opening.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

// Each row sets only the fields ProvesLeftover reads here; a row with neither isFile nor isFolder
// stands for a link, and the last two rows show that being held by no other process proves nothing
// for a folder or a link.
TEST(LeftoverTest, OnlyARegularFileNobodyElseCanHaveIsProved) {
  const struct {
    const char* what;
    bool isFile, isFolder, runners;
    uint64_t links;
    bool heldByNoOther;
    bool proved;
  } rows[] = {
      {"this user's file with one name", true, false, true, 1, false, true},
      {"a file no process holds", true, false, false, 0, true, true},
      {"another user's file", true, false, false, 1, false, false},
      {"a file with a second name elsewhere", true, false, true, 2, false, false},
      {"a folder, even one nothing holds", false, true, true, 1, true, false},
      {"a link, even one nothing holds", false, false, true, 1, true, false},
  };
  for (const auto& row : rows) {
    Entry seen;
    seen.isFile = row.isFile;
    seen.isFolder = row.isFolder;
    seen.runners = row.runners;
    seen.links = row.links;
    EXPECT_EQ(ProvesLeftover(seen, row.heldByNoOther), row.proved) << row.what;
  }
}

// A file system whose leftovers all show a second name.
class SecondNames : public ForwardingFileSystem {
 public:
  SecondNames() : ForwardingFileSystem(SystemFileSystem()) {}
  Leftover OpenLeftover(const Folder& folder, const std::string& name) override {
    Leftover opened = ForwardingFileSystem::OpenLeftover(folder, name);
    // Only an opened file is wrapped; a failed open passes through unchanged.
    if (opened.file) opened.file = std::make_unique<Linked>(std::move(opened.file));
    return opened;
  }

 private:
  class Linked : public LeftoverFile {
   public:
    explicit Linked(std::unique_ptr<LeftoverFile> inner) : inner_(std::move(inner)) {}
    Result LookAt(Entry& found) override {
      const Result looked = inner_->LookAt(found);
      // The inner entry's links and runners are overwritten after the look, so every leftover
      // reads as this user's file with two names, which the table above shows is not proved.
      found.links = 2;
      found.runners = true;
      return looked;
    }
    // Answering false also closes the other route to proof, the one a file no process holds takes.
    bool HeldByNoOther() const override { return false; }
    // Removal still reaches the real file, so a wrong removal would show in the Exists check
    // below.
    Result Remove() override { return inner_->Remove(); }

   private:
    std::unique_ptr<LeftoverFile> inner_;
  };
};

TEST(LeftoverTest, AFileNotProvedStaysWithAReasonOfItsOwn) {
  TempDir dir;
  WriteFile(dir / ".korvane-abcdef.tmp", "someone's");
  SecondNames fileSystem;
  const Folder folder = FolderAt(dir.path());
  const Result removed = RemoveLeftover(fileSystem, folder, ".korvane-abcdef.tmp");
  EXPECT_EQ(removed.why(), Result::Why::kNotProved);
  EXPECT_EQ(removed.name(), ".korvane-abcdef.tmp");
  EXPECT_TRUE(Exists(dir / ".korvane-abcdef.tmp"));
}

}  // namespace
