// Which name an output may take in a folder that takes names differing in
// letter case for one: never a name that reached a file stored under
// another, never the name of an earlier input's output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Opening.h"
#include "StandInFileSystem.h"
#include "output/OutputNames.h"

namespace {

namespace fs = std::filesystem;

// The system's file system, taken for one that folds names (or not) and
// whose looks do not tell a found file's name.
class Folding : public ForwardingFileSystem {
 public:
  explicit Folding(bool folds) : ForwardingFileSystem(SystemFileSystem()), folds_(folds) {}
  bool FoldsNames(const Folder&) override { return folds_; }
  bool TellsNamesFound() const override { return false; }

 private:
  bool folds_;
};

// A fresh folder holding R1.pid, and what one folding file system and one
// that keeps names apart learn of it (its folder let go of at once, as
// Windows holds one against removal); removed at the end.
class FolderWithR1 {
 public:
  FolderWithR1() : dir_(Made()), folds(Learned(true)), keeps(Learned(false)) {}
  ~FolderWithR1() { fs::remove_all(dir_); }

 private:
  static fs::path Made() {
    const fs::path dir = fs::temp_directory_path() / ("korvane-names-" + std::to_string(std::random_device()()));
    fs::create_directory(dir);
    std::ofstream(dir / "R1.pid") << "x";
    return dir;
  }
  OutputNames Learned(bool folds) const {
    Folding fileSystem(folds);
    const Folder folder = FolderAt(dir_.string());
    return OutputNames(fileSystem, folder);
  }
  fs::path dir_;

 public:
  const OutputNames folds;
  const OutputNames keeps;
};

TEST(OutputNamesTest, TheSecondOfTwoNamesAFoldingFolderTakesForOneIsTaken) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<bool> taken;
  } cases[] = {
      {"case alone", {"R1.pid", "a.pid", "r1.PID"}, {false, false, true}},
      {"three of one", {"AB.pid", "Ab.pid", "ab.pid"}, {false, true, true}},
      {"different names", {"R1.pid", "R2.pid"}, {false, false}},
      // Code page 932: 0x83 0x41 and 0x83 0x61 are two characters, whose
      // second bytes are ASCII letters' codes.
      {"second bytes of double-byte characters", {"\x83\x41.pid", "\x83\x61.pid"}, {false, false}},
      {"a letter after a double-byte character", {"\x95\x5c" "A.pid", "\x95\x5c" "a.pid"}, {false, true}},
      // Letters other than ASCII are left to the look at the act.
      {"UTF-8 letters", {"\xc3\x84rger.pid", "\xc3\xa4rger.pid"}, {false, false}},
  };
  for (const auto& c : cases) {
    EarlierNames folds(true);
    EarlierNames keeps(false);
    std::vector<bool> takenWhereFolded;
    std::vector<bool> takenWhereKept;
    for (const std::string& name : c.names) {
      takenWhereFolded.push_back(folds.Taken(name));
      takenWhereKept.push_back(keeps.Taken(name));
    }
    EXPECT_EQ(takenWhereFolded, c.taken) << c.what;
    EXPECT_EQ(takenWhereKept, std::vector<bool>(c.names.size(), false)) << c.what;
  }
}

TEST(OutputNamesTest, AFileFoundUnderANameNotItsOwnIsNotReplaced) {
  using Named = FileSystem::Target::Named;
  const struct {
    const char* what;
    bool folds;
    const char* name;
    FileSystem::Standing standing;
    Named named;
    bool reachesItself;
  } cases[] = {
      {"nothing found", true, "r1.pid", FileSystem::Standing::kNothing, Named::kUntold, true},
      {"the look tells: itself", true, "R1.pid", FileSystem::Standing::kFile, Named::kItself, true},
      {"the look tells: another name", true, "ROBOTP~1.PID", FileSystem::Standing::kFile, Named::kOtherwise, false},
      {"untold, listed", true, "R1.pid", FileSystem::Standing::kFile, Named::kUntold, true},
      {"untold, not listed", true, "r1.pid", FileSystem::Standing::kFile, Named::kUntold, false},
      {"untold, a folder that keeps names apart", false, "r9.pid", FileSystem::Standing::kFile, Named::kUntold, true},
  };
  const FolderWithR1 dir;
  for (const auto& c : cases) {
    FileSystem::Target found;
    found.standing = c.standing;
    found.named = c.named;
    EXPECT_EQ((c.folds ? dir.folds : dir.keeps).ReachesItself(c.name, found), c.reachesItself) << c.what;
  }
  EXPECT_TRUE(dir.folds.folds());
  EXPECT_FALSE(dir.keeps.folds());
}

}  // namespace
