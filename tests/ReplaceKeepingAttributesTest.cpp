// Putting an output in place of a file that keeps its attributes: for each
// outcome of the system's replace call, and each later call that may fail,
// which names hold which bytes afterwards. Nothing may be lost: the old
// bytes stay at the target or, when every way back fails, at the backup.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "output/ReplaceKeepingAttributes.h"

namespace {

using Outcome = ReplaceCalls::Outcome;
using Files = std::map<std::string, std::string>;

// Names and their bytes in memory; the replace call's outcome, the first
// moves and the deletions fail as told.
class StandInCalls : public ReplaceCalls {
 public:
  Files files;
  Outcome outcome = Outcome::kReplaced;
  int failingMoves = 0;  // How many of the first Move and MoveReplacing calls fail.
  bool deletionsFail = false;

  Outcome Replace(const std::string& target, const std::string& replacement, const std::string& backup) override {
    if (!files.count(target)) return Outcome::kNoTarget;
    switch (outcome) {
      case Outcome::kReplaced:
        files[backup] = files[target];
        files[target] = files[replacement];
        files.erase(replacement);
        break;
      case Outcome::kTargetAtBackup:
        files[backup] = files[target];
        files.erase(target);
        break;
      case Outcome::kNoTarget:
      case Outcome::kNothingChanged:
        break;
    }
    return outcome;
  }
  bool Move(const std::string& from, const std::string& to) override {
    if (files.count(to)) return false;
    return MoveReplacing(from, to);
  }
  bool MoveReplacing(const std::string& from, const std::string& to) override {
    if (failingMoves > 0) {
      --failingMoves;
      return false;
    }
    if (!files.count(from)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool Delete(const std::string& path) override {
    if (deletionsFail) return false;
    files.erase(path);
    return true;
  }
};

struct Case {
  const char* what;
  bool targetStands;
  Outcome outcome;
  int failingMoves;
  bool deletionsFail;
  bool replaced;
  Files after;
};

TEST(ReplaceKeepingAttributesTest, EveryOutcomeLeavesTheOldOrTheNewBytesAtTheTarget) {
  const Case cases[] = {
      {"replaced", true, Outcome::kReplaced, 0, false, true, {{"t", "new"}}},
      {"replaced, the backup stays", true, Outcome::kReplaced, 0, true, true, {{"t", "new"}, {"b", "old"}}},
      {"nothing stood there", false, Outcome::kReplaced, 0, false, true, {{"t", "new"}}},
      {"nothing stood there, the move fails", false, Outcome::kReplaced, 1, false, false, {{"r", "new"}}},
      {"the replace fails", true, Outcome::kNothingChanged, 0, false, false, {{"t", "old"}, {"r", "new"}}},
      {"halfway, the last rename once more", true, Outcome::kTargetAtBackup, 0, false, true, {{"t", "new"}}},
      {"halfway, the old file back", true, Outcome::kTargetAtBackup, 1, false, false, {{"t", "old"}, {"r", "new"}}},
      {"halfway, no way back", true, Outcome::kTargetAtBackup, 2, false, false, {{"b", "old"}, {"r", "new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInCalls calls;
    calls.files = {{"r", "new"}};
    if (c.targetStands) calls.files["t"] = "old";
    calls.outcome = c.outcome;
    calls.failingMoves = c.failingMoves;
    calls.deletionsFail = c.deletionsFail;
    EXPECT_EQ(c.replaced, ReplaceKeepingAttributes(calls, "t", "r", "b"));
    EXPECT_EQ(c.after, calls.files);
  }
}

}  // namespace
