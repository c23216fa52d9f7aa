// Replays the fuzzing corpus and every input that once made it fail.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "fuzz/ConvertTwice.h"

namespace {

TEST(FuzzRegressionTest, EveryStoredInputConvertsTheSameTwice) {
  // Counts the inputs replayed, so an empty or misplaced directory fails below instead of passing
  // with nothing checked.
  size_t replayed = 0;
  for (const char* folder : {"corpus", "crashes"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KORVANE_FUZZ_DIR) + "/" + folder)) {
      // Skips subfolders, other non-regular entries and the README kept beside the inputs.
      if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
      // Any text but "" from ConvertTwice fails this input, reported with its path.
      EXPECT_EQ(ConvertTwice(ReadFile(entry.path().string())), "") << entry.path();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u) << "no stored input found under " << KORVANE_FUZZ_DIR;
}

}  // namespace
