// How many files a run holds open besides those it reads and writes: worked
// out from the system's limit on open files, which it raises first, and
// every place given back as its file ends.
#include "output/HeldBudget.h"

#include <gtest/gtest.h>

#include <memory>

#include "StandInFileSystem.h"

namespace {

// A system with the limits given, which raises the soft one where
// `raises`.
class Limited : public ForwardingFileSystem {
 public:
  Limited(OpenFileLimit limit, bool raises, bool links)
      : ForwardingFileSystem(SystemFileSystem()), limit_(limit), raises_(raises), links_(links) {}
  OpenFileLimit OpenFiles() override { return limit_; }
  Result RaiseOpenFiles(uint64_t soft) override {
    raisedTo = soft;
    return raises_ ? Result::Done() : Result::Failed("setrlimit", "", 1);
  }
  bool LinksUnnamedFiles() override { return links_; }
  uint64_t raisedTo = 0;

 private:
  OpenFileLimit limit_;
  bool raises_;
  bool links_;
};

size_t Places(HeldBudget& budget) {
  size_t places = 0;
  while (budget.Reserve()) ++places;
  for (size_t i = 0; i < places; ++i) budget.Return();
  return places;
}

TEST(HeldBudgetTest, HalfOfWhatTheRaisedLimitAllows) {
  const struct {
    const char* what;
    FileSystem::OpenFileLimit limit;
    bool raises;
    bool links;
    uint64_t raisedTo;  // 0: not raised.
    size_t places;
  } cases[] = {
      {"raised to the hard limit", {1024, 4096}, true, true, 4096, (4096 - 128) / 2},
      {"the raise refused", {1024, 4096}, false, true, 4096, (1024 - 128) / 2},
      {"no further than 65536", {1024, 1 << 20}, true, true, 65536, (65536 - 128) / 2},
      {"at its hard limit already", {2048, 2048}, true, true, 0, (2048 - 128) / 2},
      {"too few to share", {256, 256}, true, true, 0, 0},
      {"no file without a name can be linked", {1024, 4096}, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    Limited system(c.limit, c.raises, c.links);
    HeldBudget budget(system);
    EXPECT_EQ(system.raisedTo, c.raisedTo) << c.what;
    EXPECT_EQ(Places(budget), c.places) << c.what;
  }
}

TEST(HeldBudgetTest, AHeldFileGivesItsPlaceBackAsItEnds) {
  HeldBudget budget(size_t{1});
  ASSERT_TRUE(budget.Reserve());
  std::unique_ptr<HeldFile> held = budget.Holding(std::make_unique<HeldFile>());
  ASSERT_TRUE(held);
  EXPECT_FALSE(budget.Reserve()) << "the only place is taken";
  held.reset();
  EXPECT_TRUE(budget.Reserve()) << "the place came back with the file's end";
  EXPECT_FALSE(budget.Holding(nullptr)) << "nothing held, nothing to give back";
}

}  // namespace
