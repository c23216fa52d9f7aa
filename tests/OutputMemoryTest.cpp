// Outputs that wait, finished, for the sync of their batch hold no memory
// for the bytes they gathered: a batch holds a thousand of them.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "Opening.h"
#include "TestSupport.h"
#include "output/OutputText.h"
#include "output/WriteBehind.h"
#include "output/Replacement.h"
#include "output/RunFolder.h"

namespace {

TEST(OutputMemoryTest, FinishedOutputsHoldNoGatheredBytes) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps its own account of the heap";
  TempDir dir;
  const std::string text(60000, 'x');
  constexpr size_t kOutputs = 200;
  const Folder folder = FolderAt(dir.path());
  const std::unique_ptr<RunFolder> run = RunFolder::Make(SystemFileSystem(), folder);
  ASSERT_TRUE(run);
  HeldBudget held(SystemFileSystem());
  OutputWriteBehind behind(SystemFileSystem());
  const OutputNames names(SystemFileSystem(), folder);
  std::vector<std::unique_ptr<Replacement>> waiting;
  waiting.reserve(kOutputs);
  const size_t before = mallinfo2().uordblks;
  for (size_t i = 0; i < kOutputs; ++i) {
    auto output = std::make_unique<Replacement>(SystemFileSystem(), folder, run->folder(),
                                                "R" + std::to_string(i) + ".pid", FileFacts(), held, names);
    ASSERT_TRUE(output->is_open());
    OutputText written(output->file(), behind);
    written.Write(text);
    ASSERT_TRUE(written.End());
    ASSERT_TRUE(output->Finish());
    waiting.push_back(std::move(output));
  }
  // A waiting output keeps its path and the attributes it is to get, some
  // hundred bytes; its gathered bytes would be 60 KB more.
  EXPECT_LT(mallinfo2().uordblks - before, kOutputs * 4096);
}

}  // namespace
