// The record of a run's temporary files in an output folder that is no
// private folder of its own: only what an ended run's record names goes,
// and its own record names each file before it is made and goes at its
// end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Opening.h"
#include "FileBytes.h"
#include "output/RunRecord.h"
#include "output/TemporaryName.h"

namespace {

namespace fs = std::filesystem;

// The names in `dir` that have the form of a run's record, in order.
std::vector<std::string> Records(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (IsRunRecordName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

fs::path FreshFolder() {
  const fs::path dir = fs::temp_directory_path() / ("korvane-record-" + std::to_string(std::random_device()()));
  fs::create_directory(dir);
  return dir;
}

TEST(RunRecordTest, OnlyWhatAnEndedRunsRecordNamesIsRemoved) {
  const fs::path dir = FreshFolder();
  // What a killed run left: its record, and the temporary files it named
  // (one named before it was made, and never made).
  Put(dir / ".korvane-K1lled.names", "korvane run record\n.korvane-Left01.tmp\n~Ab3dE\n~Never1\nR1.pid\n");
  Put(dir / ".korvane-Left01.tmp", "half");
  Put(dir / "~Ab3dE", "half");
  // The user's: a converted file the record names (no temporary file's
  // name), a file of each temporary form it does not name, and a file of a
  // record's name that is no record, naming one of them.
  Put(dir / "R1.pid", "converted");
  Put(dir / "~notes", "mine");
  Put(dir / ".korvane-Mine01.tmp", "mine");
  Put(dir / ".korvane-N0tOne.names", "~notes\n");
  {
    const Folder folder = FolderAt(dir.string());
    const std::unique_ptr<RunRecord> record = RunRecord::Start(SystemFileSystem(), folder);
    ASSERT_TRUE(record);
    EXPECT_EQ(Get(dir / "~notes"), "mine");
    EXPECT_EQ(Get(dir / ".korvane-Mine01.tmp"), "mine");
    EXPECT_EQ(Get(dir / "R1.pid"), "converted");
    EXPECT_FALSE(fs::exists(dir / ".korvane-Left01.tmp"));
    EXPECT_FALSE(fs::exists(dir / "~Ab3dE"));
    EXPECT_FALSE(fs::exists(dir / ".korvane-K1lled.names"));
    // This run's record, beside the one that is none: each name goes into
    // it before its file is made. Where the system has share modes, no
    // other run may read it while this one goes on.
    const std::vector<std::string> records = Records(dir);
    ASSERT_EQ(records.size(), 2u);
    const std::string own = records[0] == ".korvane-N0tOne.names" ? records[1] : records[0];
    EXPECT_TRUE(RecordBeforeMaking(folder, ".korvane-Next01.tmp"));
    if (SystemFileSystem().PrivateRunFolders()) {
      EXPECT_EQ(Get(dir / own), "korvane run record\n.korvane-Next01.tmp\n");
    } else {
      EXPECT_FALSE(std::ifstream(dir / own).is_open());
    }
  }
  // Its end removes its record.
  EXPECT_EQ(Records(dir), std::vector<std::string>{".korvane-N0tOne.names"});
  fs::remove_all(dir);
}

TEST(RunRecordTest, AFolderWithoutARecordTakesEveryName) {
  const fs::path dir = FreshFolder();
  {
    const Folder folder = FolderAt(dir.string());
    EXPECT_TRUE(RecordBeforeMaking(folder, ".korvane-Any001.tmp"));
  }
  EXPECT_TRUE(Records(dir).empty());
  fs::remove_all(dir);
}

}  // namespace
