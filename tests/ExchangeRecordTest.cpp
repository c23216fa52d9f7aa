// What an in-place run killed between an exchange and the look after it
// leaves, and what the next run makes of it: the record of exchanges read
// back exactly, and an input taken out and changed meanwhile put back
// beside its name, never removed with the run folder.
#include "output/ExchangeRecord.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <string>
#include <vector>

#include "Opening.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"
#include "output/PutInPlace.h"

namespace {

std::vector<Exchanging> ReadAll(const std::string& text, size_t& used) {
  std::vector<Exchanging> read;
  used = ReadRecordEntries(text, [&](const Exchanging& entry) { read.push_back(entry); });
  return read;
}

// Entries come back as written, whatever bytes their names hold; reading
// stops before a cut entry or one that is not an entry.
TEST(ExchangeRecordTest, EntriesReadBackAsWritten) {
  const Exchanging plain{".korvane-abcdef.tmp", "R1.pid", {2049, 131}, 12, 1765700000, 123456789};
  const Exchanging odd{"~x9", "Zelle M\xc3\xbcller\n \t\\.pid", {UINT64_MAX, 1}, 0, -5, 0};
  const std::string both = RecordEntry(plain) + RecordEntry(odd);
  size_t used = 0;
  EXPECT_EQ(ReadAll(both, used), (std::vector<Exchanging>{plain, odd}));
  EXPECT_EQ(used, both.size());
  struct Case {
    const char* what;
    std::string text;
    size_t entries;
  };
  const std::string one = RecordEntry(plain);
  const std::vector<Case> cases = {
      {"cut short", one + RecordEntry(odd).substr(0, 20), 1},
      {"no zero byte", one.substr(0, one.size() - 1), 0},
      {"a letter in a number", "1/2/x/4/5/a/b/" + std::string(1, '\0') + one, 0},
      {"a number too long", "123456789012345678901/2/3/4/5/a/b/" + std::string(1, '\0'), 0},
      {"a name missing", "1/2/3/4/5/a/" + std::string(1, '\0'), 0},
      {"a slash in a name", "1/2/3/4/5/a/b/c/" + std::string(1, '\0'), 0},
      {"an empty name", "1/2/3/4/5//b/" + std::string(1, '\0'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(c.text, used).size(), c.entries);
    EXPECT_EQ(used, c.entries == 0 ? 0 : one.size());
  }
}

// The state a killed run leaves: the output at the input's name, the input
// in the run's private folder at a temporary file's name, noted in the
// record as it was read. Changed or not, and the next run in place.
TEST(ExchangeRecordTest, AnInputAKilledRunTookOutGoesOrComesBackBesideItsName) {
  struct Case {
    const char* what;
    bool changed;      // An edit came after it was read.
    bool outputThere;  // The temporary name holds the output (the exchange was made back, or not made).
  };
  const std::vector<Case> cases = {
      {"unchanged", false, false},
      {"changed", true, false},
      {"not taken out", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string run = dir / ".korvane-k1lled.run";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    const std::string input = c.outputThere ? dir / "R1.pid" : run + "/.korvane-abcdef.tmp";
    WriteFile(input, "Pid-Version: 1.0\nx=1\n");
    struct stat read {};
    ASSERT_EQ(::stat(input.c_str(), &read), 0);
    Exchanging noted{".korvane-abcdef.tmp", "R1.pid", {static_cast<uint64_t>(read.st_dev), read.st_ino},
                     static_cast<uint64_t>(read.st_size), read.st_mtim.tv_sec, read.st_mtim.tv_nsec};
    WriteFile(run + "/exchanges", RecordEntry(noted));
    if (c.outputThere) {
      WriteFile(run + "/.korvane-abcdef.tmp", "the output, never placed");
    } else {
      WriteFile(dir / "R1.pid", "x=1\n");  // stands for the output
    }
    const std::string edited = "Pid-Version: 1.0\nx=1\nx=2\n";
    if (c.changed) WriteFile(input, edited);

    const RunResult result = RunKorvane({dir.path() + "|" + dir.path() + "|4721"});
    EXPECT_FALSE(Exists(run)) << "the ended run's folder stayed";
    std::vector<std::string> names = ListDirectory(dir.path());
    if (!c.changed) {
      EXPECT_EQ(result.errorText, "");
      EXPECT_EQ(names, (std::vector<std::string>{"R1.pid"}));
      continue;
    }
    ASSERT_EQ(names.size(), 2u);
    const std::string kept = names[1];
    EXPECT_EQ(kept.rfind("R1.pid.kept-", 0), 0u) << kept;
    EXPECT_EQ(ReadFile(dir / kept), edited) << "the edit was lost";
    EXPECT_EQ(result.errorText, "Korvanex: error while reading input-file: " + (dir / "R1.pid") +
                                    " (what stood at its name meanwhile is now " + (dir / kept) + ")\n");
  }
}

// A record that is no record (cut, or other bytes) may have noted any file
// of its folder: none is removed, and the folder stays with them.
TEST(ExchangeRecordTest, AnUnreadableRecordKeepsEveryFileOfItsFolder) {
  TempDir dir;
  const std::string run = dir / ".korvane-k1lled.run";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  WriteFile(run + "/.korvane-abcdef.tmp", "an owner's edit, maybe");
  WriteFile(run + "/exchanges", std::string(2000, 'x'));
  WriteFile(dir / "R1.pid", "x=1\n");
  const RunResult result = RunKorvane({dir.path() + "|" + dir.path() + "|4721"});
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(run + "/.korvane-abcdef.tmp"), "an owner's edit, maybe");
}

// The look at the input's name right before the exchange fails (an I/O
// error, not a missing file): nothing is exchanged, and the outcome keeps
// that look's cause instead of claiming a change.
class LookFails : public ForwardingFileSystem {
 public:
  LookFails() : ForwardingFileSystem(SystemFileSystem()) {}
  Result LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    if (name == "R1.pid") return Result::Failed("stat", name, EIO);
    return ForwardingFileSystem::LookAt(folder, name, found);
  }
};

TEST(ExchangeRecordTest, AFailedLookBeforeTheExchangeIsNoChange) {
  TempDir dir;
  WriteFile(dir / "R1.pid", "old");
  WriteFile(dir / ".korvane-abcdef.tmp", "new");
  LookFails fileSystem;
  const Folder folder = FolderAt(dir.path());
  FileSystem::OpenedInput opened = fileSystem.OpenInput(folder, "R1.pid");
  ASSERT_TRUE(opened.file);
  const FileFacts input = opened.file->Facts();
  opened.file.reset();
  const Renamed placed = PutInPlace(fileSystem, folder, ".korvane-abcdef.tmp", folder, "R1.pid", &input,
                                    fileSystem.HoldInput(folder, "R1.pid"), [] {});
  EXPECT_EQ(placed.outcome, Renamed::Outcome::kFailed);
  EXPECT_STREQ(placed.cause.operation(), "stat");
  EXPECT_EQ(placed.cause.error(), EIO);
  EXPECT_EQ(ReadFile(dir / "R1.pid"), "old");
  EXPECT_EQ(ReadFile(dir / ".korvane-abcdef.tmp"), "new");
}

}  // namespace
