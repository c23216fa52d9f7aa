// How a run links its files without a name: through the file's path only
// once linking by the file itself was refused for want of a privilege, and
// from then on for that run alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Opening.h"
#include "output/LinkWay.h"

namespace {

using Why = Result::Why;

// A file whose link by itself answers `direct`; its link through its path
// is done. Notes which was asked for.
class Unnamed : public OutputFile {
 public:
  explicit Unnamed(Why direct) : direct_(direct) {}
  std::vector<std::string> asked;

  Result Link(const Folder&, const std::string& name) override {
    asked.push_back("itself");
    return direct_ == Why::kNone ? Result::Done() : Result::Failed("linkat", name, 2, direct_);
  }
  Result LinkThroughPath(const Folder&, const std::string&) override {
    asked.push_back("path");
    return Result::Done();
  }
  Result Write(std::string_view) override { return Result::Done(); }
  Result WriteZeros(uint64_t) override { return Result::Done(); }
  void WriteOut(uint64_t, uint64_t) override {}
  void DropCached(uint64_t, uint64_t) override {}
  bool LookAt(Entry&) override { return false; }
  Result Finish(const OutputAttributes&) override { return Result::Done(); }
  Result Sync() override { return Result::Done(); }
  Result Close() override { return Result::Done(); }
  Result SetOwner(uint32_t, uint32_t) override { return Result::Done(); }
  Result SetGroup(uint32_t) override { return Result::Done(); }
  Result SetMode(uint32_t) override { return Result::Done(); }
  Result SetExtended(const std::string&, const std::string&) override { return Result::Done(); }
  Result RemoveExtended(const std::string&) override { return Result::Done(); }

 private:
  Why direct_;
};

TEST(LinkWayTest, OnlyARefusalTurnsTheRunToLinkingThroughThePath) {
  const Folder folder = FolderAt("");
  const struct {
    const char* what;
    Why direct;
    bool done;
    std::vector<std::string> first, second;
  } rows[] = {
      {"linked by itself", Why::kNone, true, {"itself"}, {"itself"}},
      {"refused for want of a privilege: the path, from then on", Why::kRefused, true, {"itself", "path"}, {"path"}},
      {"the name taken: no other way is tried", Why::kTaken, false, {"itself"}, {"itself"}},
      {"any other failure: no other way is tried", Why::kOther, false, {"itself"}, {"itself"}},
  };
  for (const auto& row : rows) {
    LinkWay way;
    Unnamed first(row.direct);
    Unnamed second(row.direct);
    EXPECT_EQ(way.Link(first, folder, "a.pid").done(), row.done) << row.what;
    EXPECT_EQ(way.Link(second, folder, "b.pid").done(), row.done) << row.what;
    EXPECT_EQ(first.asked, row.first) << row.what;
    EXPECT_EQ(second.asked, row.second) << row.what;
    // Another run learns for itself.
    LinkWay another;
    Unnamed third(row.direct);
    EXPECT_EQ(another.Link(third, folder, "c.pid").done(), row.done) << row.what;
    EXPECT_EQ(third.asked, row.first) << row.what;
  }
}

}  // namespace
