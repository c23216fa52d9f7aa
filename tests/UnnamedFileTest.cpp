// An output that takes an empty path is written to a file without a name,
// which is linked at its path once it is on disk: nothing to remove after an
// interrupt or a crash, one change of the directory instead of two.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Opening.h"
#include "ExpectedOutput.h"
#include "TestSupport.h"
#include "output/TemporaryName.h"
#include "system/Folder.h"
#include "OutputAlone.h"
#include "output/OutputText.h"
#include "output/WriteBehind.h"
#include "output/Replacement.h"
#include "output/RunFolder.h"

namespace {

// The folders of a run into `dir`, as a directory run opens them.
struct OpenedRun {
  explicit OpenedRun(const std::string& dir)
      : folder(FolderAt(dir)), run(RunFolder::Make(SystemFileSystem(), folder)) {}
  Folder folder;
  std::unique_ptr<RunFolder> run;
  // The entries of the folder but the run's own folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names = ListDirectory(folder.text());
    names.erase(std::remove_if(names.begin(), names.end(), IsRunFolderName), names.end());
    return names;
  }
};

// The output R1.pid of the run `opened`, holding `text`, finished.
std::unique_ptr<Replacement> Finished(const OpenedRun& opened, const std::string& text) {
  static HeldBudget held(SystemFileSystem());
  const OutputNames names(SystemFileSystem(), opened.folder);
  auto output = std::make_unique<Replacement>(SystemFileSystem(), opened.folder, opened.run->folder(), "R1.pid",
                                              FileFacts(), held, names);
  if (!output->is_open()) return nullptr;
  OutputWriteBehind behind(SystemFileSystem());
  OutputText written(output->file(), behind);
  written.Write(text);
  if (!written.End() || !output->Finish()) return nullptr;
  return output;
}

TEST(UnnamedFileTest, AFreshOutputHasNoNameUntilItIsInPlace) {
  TempDir dir;
  {
    OutputAlone abandoned(dir / "R1.pid");
    ASSERT_TRUE(abandoned.is_open());
    abandoned.text().Write("never committed");
    ASSERT_TRUE(abandoned.text().Flush());
  }
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{}) << "an abandoned file leaves nothing";

  const OpenedRun opened(dir.path());
  ASSERT_TRUE(opened.run);
  const std::unique_ptr<Replacement> output = Finished(opened, "complete");
  ASSERT_TRUE(output);
  EXPECT_EQ(opened.Names(), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(opened.run->folder().text()), std::vector<std::string>{});
  ASSERT_TRUE(SystemFileSystem().SyncAll(opened.run->folder()));
  ASSERT_TRUE(output->Replace());
  EXPECT_EQ(ReadFile(dir / "R1.pid"), "complete");
}

// A file that took the name while the output was written (another run into
// the same directory puts its output there) is replaced, as a rename would
// replace it, and nothing else is left.
TEST(UnnamedFileTest, AFileThatTookThePathMeanwhileIsReplaced) {
  TempDir dir;
  {
    const OpenedRun opened(dir.path());
    ASSERT_TRUE(opened.run);
    const std::unique_ptr<Replacement> output = Finished(opened, "converted");
    ASSERT_TRUE(output);
    WriteFile(dir / "R1.pid", "written by someone else");
    ASSERT_TRUE(SystemFileSystem().SyncAll(opened.run->folder()));
    EXPECT_TRUE(output->Replace());
  }
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"R1.pid"});
  EXPECT_EQ(ReadFile(dir / "R1.pid"), "converted");
}

// Each unnamed file holds a descriptor until its batch is in place. With few
// descriptors to have, a run of more files than that converts every one of
// them all the same, through named files once the unnamed ones would use up
// what inputs need: whether the soft limit can be raised or not.
TEST(UnnamedFileTest, ARunWithFewDescriptorsConvertsEveryFile) {
  TempDir in;
  constexpr int kFiles = 600;
  for (int i = 0; i < kFiles; ++i) WriteFile(in / ("R" + std::to_string(1000 + i) + ".pid"), "x=" + std::to_string(i));
  for (const char* limits : {"ulimit -S -n 64; ulimit -H -n 400", "ulimit -n 64"}) {
    SCOPED_TRACE(limits);
    TempDir out;
    const RunResult result =
        RunShell(std::string(limits) + "; exec \"$KORVANE\" '" + in.path() + "|" + out.path() + "|4721'");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.errorText, "");
    const std::vector<std::string> names = ListDirectory(out.path());
    ASSERT_EQ(names.size(), static_cast<size_t>(kFiles));
    for (int i = 0; i < kFiles; i += 97) {
      const std::string key = "R" + std::to_string(1000 + i);
      EXPECT_EQ(ReadFile(out / (key + ".pid")), ExpectedOutputOfPlainText(key, "x=" + std::to_string(i)));
    }
  }
}

}  // namespace
