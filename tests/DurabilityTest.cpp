// Durability of a directory run that puts its outputs on disk in batches: a
// power cut at any moment (by the model in PowerCutModel.h), and a call of
// the file system that fails in the middle of a batch. Whatever happens,
// every path holds what it held before or its complete conversion, and a
// file the run reported on as converted is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ExpectedOutput.h"
#include "PowerCutModel.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

// Eight files, taken in batches of three: a b c | d e f | g h. The file d is
// refused for its content, so the middle batch has two outputs.
constexpr BatchLimits kBatchesOfThree{3, uint64_t{1} << 30};
const std::string kRefused = "d.pid";
const std::string kRefusedText = "keep\nPid-Version: 2.0\nx=1";

std::string AxisLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "axis.p" + std::to_string(i) + "=" + std::to_string(i * 37 % 1000) + "\n";
  return text;
}

// Every input, and the complete conversion of each one that converts.
struct Inputs {
  DiskState original;
  DiskState converted;
};

const Inputs& TheInputs() {
  static const Inputs inputs = [] {
    Inputs made;
    int lines = 1;
    for (const char key : std::string("abcdefgh")) {
      const std::string name = std::string(1, key) + ".pid";
      if (name == kRefused) {
        made.original[name] = kRefusedText;
        continue;
      }
      made.original[name] = AxisLines(lines);
      made.converted[name] = ExpectedOutputOfPlainText(std::string(1, key), made.original[name]);
      lines += 5;
    }
    return made;
  }();
  return inputs;
}

enum class Target { kInPlace, kFreshDirectory, kOverEarlierOutputs };
const Target kTargets[] = {Target::kInPlace, Target::kFreshDirectory, Target::kOverEarlierOutputs};

std::string Describe(Target target) {
  switch (target) {
    case Target::kInPlace:
      return "in place";
    case Target::kFreshDirectory:
      return "into a fresh directory";
    case Target::kOverEarlierOutputs:
      return "over earlier outputs";
  }
  return "";
}

// The directories of one run: the inputs, and the output directory with
// whatever stood in it before.
class RunDirectories {
 public:
  explicit RunDirectories(Target target) {
    for (const auto& [name, bytes] : TheInputs().original) WriteFile(in_ / name, bytes);
    if (target == Target::kOverEarlierOutputs) {
      WriteFile(other_ / "b.pid", "an earlier b");
      WriteFile(other_ / "e.pid", "an earlier e");
      WriteFile(other_ / kRefused, "an earlier d");
      WriteFile(other_ / "notes.txt", "not a file to convert");
    }
    out_ = target == Target::kInPlace ? in_.path() : other_.path();
    before_ = DirectoryContents(out_);
  }

  const std::string& in() const { return in_.path(); }
  const std::string& out() const { return out_; }

  // The messages of a run in which the files in `failed` could not be
  // written or put in place: each once, in name order.
  std::vector<std::string> Messages(const std::set<std::string>& failed) const {
    std::vector<std::string> messages;
    for (const auto& [name, bytes] : TheInputs().original) {
      if (name == kRefused) messages.push_back("Korvane: don't know how to convert " + in_ / name);
      if (failed.count(name)) messages.push_back("Korvanex: error while writing output-file: " + out_ + "/" + name);
    }
    return messages;
  }

  // What the output directory holds after a run that put every conversion
  // in place but those of `notReplaced`: no temporary file among them.
  DiskState After(const std::set<std::string>& notReplaced) const {
    DiskState after = before_;
    for (const auto& [name, bytes] : TheInputs().converted) {
      if (!notReplaced.count(name)) after[name] = bytes;
    }
    return after;
  }

  // What a run promises in the output directory when the files in `failed`
  // get a message.
  RunPromise Promise(const std::set<std::string>& failed) const {
    RunPromise promise{before_, TheInputs().converted, {}};
    for (const auto& [name, bytes] : TheInputs().converted) {
      if (!failed.count(name)) promise.reported.insert(name);
    }
    return promise;
  }

 private:
  TempDir in_;
  TempDir other_;
  std::string out_;
  DiskState before_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The model finds a fault in a record of one file put in place in a wrong
// order, and none in the sound orders.
TEST(PowerCutModelTest, FindsEveryFaultyOrderAndNoSoundOne) {
  const std::string dir = "/out";
  const std::string temporary = "/out/.korvane-abc123.tmp";
  const std::string target = "/out/R1.pid";
  const FileOperation create{FileOperation::kCreate, temporary, "", ""};
  const FileOperation write{FileOperation::kWrite, temporary, "", "converted"};
  const FileOperation writeStart{FileOperation::kWrite, temporary, "", "conver"};
  const FileOperation writeEnd{FileOperation::kWrite, temporary, "", "ted"};
  const FileOperation finish{FileOperation::kFinish, temporary, "", ""};
  const FileOperation syncAll{FileOperation::kSyncAll, "/out/", "", ""};
  const FileOperation rename{FileOperation::kRename, temporary, target, ""};
  const FileOperation syncDirectory{FileOperation::kSyncDirectory, "/out/", "", ""};
  const FileOperation syncOtherDirectory{FileOperation::kSyncDirectory, "/elsewhere/", "", ""};
  const RunPromise promise{{{"R1.pid", "original"}}, {{"R1.pid", "converted"}}, {"R1.pid"}};
  const struct {
    const char* order;
    OperationRecord record;
    bool faulty;
  } cases[] = {
      {"renamed before the sync", {create, write, finish, rename, syncAll, syncDirectory}, true},
      {"the rename never synced", {create, write, finish, syncAll, rename}, true},
      {"the rename synced in another directory", {create, write, finish, syncAll, rename, syncOtherDirectory}, true},
      {"bytes written after the sync", {create, writeStart, syncAll, writeEnd, finish, rename, syncDirectory}, true},
      {"the directory synced in place of the bytes", {create, write, finish, syncDirectory, rename, syncDirectory}, true},
      {"sync, rename, sync of the directory", {create, write, finish, syncAll, rename, syncDirectory}, false},
      {"sync, rename, sync of everything", {create, writeStart, writeEnd, finish, syncAll, rename, syncAll}, false},
  };
  for (const auto& c : cases) {
    const CutReport report = CheckEveryCut(dir, promise, c.record);
    EXPECT_EQ(report.cuts, c.record.size() + 1) << c.order;
    EXPECT_EQ(!report.violations.empty(), c.faulty) << c.order << "\n" << Joined(report.violations);
  }
}

// A cut right after a rename that no sync covers yet may leave the old file
// or the new one, and the new one with all, half or none of the bytes not
// synced.
TEST(PowerCutModelTest, AnUnsyncedRenameMayLeaveEitherFileWithAnyPartOfItsBytes) {
  const OperationRecord record = {
      {FileOperation::kCreate, "/out/t", "", ""},
      {FileOperation::kWrite, "/out/t", "", "new!"},
      {FileOperation::kRename, "/out/t", "/out/R1.pid", ""},
  };
  std::set<DiskState> disks;
  for (const PossibleDisk& disk : DisksAfterCut("/out", {{"R1.pid", "old"}}, record, record.size())) {
    disks.insert(disk.files);
  }
  const std::set<DiskState> expected = {
      {{"R1.pid", "old"}},
      {{"R1.pid", "old"}, {"t", ""}},
      {{"R1.pid", "old"}, {"t", "ne"}},
      {{"R1.pid", "old"}, {"t", "new!"}},
      {{"R1.pid", ""}},
      {{"R1.pid", "ne"}},
      {{"R1.pid", "new!"}},
  };
  EXPECT_EQ(disks, expected);
}

// Records whole runs and checks every cut point of each with every
// possibility the model gives: in batches of three files, and in batches
// that end once 300 bytes are written (which threads fill in no set way:
// the outputs are 63 to 471 bytes long, 1852 in all).
TEST(PowerCutTest, EveryCutOfARunLeavesEachFileAsItWasOrConverted) {
  const struct {
    const char* batches;
    BatchLimits limits;
    long leastSyncs;  // Of everything: one for each batch.
  } runs[] = {
      {"batches of three files", kBatchesOfThree, 3},
      {"batches of 300 bytes", {1000, 300}, 2},
  };
  for (const auto& run : runs) {
    for (const Target target : kTargets) {
      SCOPED_TRACE(std::string(run.batches) + ", " + Describe(target));
      RunDirectories setup(target);
      RecordingFileSystem recorder;
      EXPECT_EQ(ConvertInProcess(setup.in(), setup.out(), recorder, run.limits), setup.Messages({}));
      EXPECT_EQ(DirectoryContents(setup.out()), setup.After({}));
      if (target != Target::kInPlace) {
        EXPECT_EQ(DirectoryContents(setup.in()), TheInputs().original);
      }
      const OperationRecord record = recorder.Record();
      const long syncs = std::count_if(record.begin(), record.end(),
                                       [](const FileOperation& op) { return op.kind == FileOperation::kSyncAll; });
      EXPECT_GE(syncs, run.leastSyncs) << "the run did not go in batches";
      const auto count = [&](FileOperation::Kind kind) {
        return std::count_if(record.begin(), record.end(), [&](const FileOperation& op) { return op.kind == kind; });
      };
      // Files that replace others are renamed into place (in place, by an
      // exchange with the input); where the path is free, they are linked
      // there.
      if (target != Target::kFreshDirectory) {
        EXPECT_GE(count(target == Target::kInPlace ? FileOperation::kExchange : FileOperation::kRename), 1);
      }
      if (target != Target::kInPlace) {
        EXPECT_GE(count(FileOperation::kLink), 1);
      }
      const CutReport report = CheckEveryCut(setup.out(), setup.Promise({}), record);
      EXPECT_EQ(report.violations, std::vector<std::string>{});
      std::cout << run.batches << ", " << Describe(target) << ": " << report.cuts << " cut points, " << report.disks
                << " possible disks" << std::endl;
    }
  }
}

// A call to fail: the write of the output of `file` (whose bytes hold its
// robot-key line, as a full disk would fail it), the rename onto `file`, or
// the `nth` call of a sync.
struct Fault {
  FileOperation::Kind call;
  std::string file;
  int nth;
};

// Fails the calls of its faults, passes the rest on.
class FaultyFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(std::vector<Fault> faults)
      : ForwardingFileSystem(SystemFileSystem()), faults_(std::move(faults)) {}

  Result WriteTo(OutputFile& file, std::string_view bytes) override {
    for (const Fault& fault : Faults(FileOperation::kWrite)) {
      const std::string keyLine = "Robot-Key: " + fault.file.substr(0, fault.file.size() - 4) + "\r\n";
      if (bytes.find(keyLine) != std::string_view::npos) {
        ++failures_;
        return Result::Failed("write", fault.file, ENOSPC);
      }
    }
    return ForwardingFileSystem::WriteTo(file, bytes);
  }
  // In place an output takes its name by an exchange, elsewhere by a
  // rename: either fails alike.
  Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                const std::string& to) override {
    if (PlacingFails(to)) return Placed(to);
    return ForwardingFileSystem::Rename(fromFolder, from, toFolder, to);
  }
  Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder, const std::string& b) override {
    if (PlacingFails(b)) return Placed(b);
    return ForwardingFileSystem::Exchange(aFolder, a, bFolder, b);
  }
  // A link puts an unnamed file in place as a rename does, and fails with it;
  // the failure counts once, at the rename that the output tries after it.
  Result LinkFile(OutputFile& file, const Folder& folder, const std::string& name) override {
    if (PlacingFails(name)) return Result::Failed("linkat", name, EIO);
    return ForwardingFileSystem::LinkFile(file, folder, name);
  }
  bool SyncAll(const Folder& run) override {
    ++syncAlls_;
    for (const Fault& fault : Faults(FileOperation::kSyncAll)) {
      if (fault.nth == syncAlls_) return Fail();
    }
    return ForwardingFileSystem::SyncAll(run);
  }
  Result SyncFolder(const Folder& folder) override {
    ++syncDirectories_;
    for (const Fault& fault : Faults(FileOperation::kSyncDirectory)) {
      if (fault.nth == syncDirectories_) {
        ++failures_;
        return Result::Failed("fsync", folder.text(), EIO);
      }
    }
    return ForwardingFileSystem::SyncFolder(folder);
  }

  int Failures() const { return failures_; }

 private:
  std::vector<Fault> Faults(FileOperation::Kind call) const {
    std::vector<Fault> faults;
    std::copy_if(faults_.begin(), faults_.end(), std::back_inserter(faults),
                 [&](const Fault& fault) { return fault.call == call; });
    return faults;
  }
  // Whether a fault hits putting a file in place at `name`.
  bool PlacingFails(const std::string& name) const {
    const std::vector<Fault> faults = Faults(FileOperation::kRename);
    return std::any_of(faults.begin(), faults.end(), [&](const Fault& fault) { return name == fault.file; });
  }
  bool Fail() {
    ++failures_;
    return false;
  }

  Result Placed(const std::string& name) {
    ++failures_;
    return Result::Failed("rename", name, EIO);
  }

  const std::vector<Fault> faults_;
  int syncAlls_ = 0;  // Batches are committed one at a time: no two syncs meet.
  int syncDirectories_ = 0;
  std::atomic<int> failures_{0};
};

// Failing calls in a run of three batches: the files they hit get the
// writing message, once each, and keep what stood at their paths (but where
// only the sync of the directory failed after the rename: their conversion
// is in place all the same); every other file is converted, earlier batches
// and later ones; no temporary file is left; and a power cut at any moment
// of the run breaks none of that.
TEST(BatchFaultTest, FailingCallsHitOnlyTheirFilesAndLeaveNothingPartial) {
  using Names = std::set<std::string>;
  constexpr auto kWrite = FileOperation::kWrite;
  constexpr auto kSyncAll = FileOperation::kSyncAll;
  constexpr auto kRename = FileOperation::kRename;
  constexpr auto kSyncDirectory = FileOperation::kSyncDirectory;
  const struct {
    const char* what;
    std::vector<Fault> faults;
    Names failed;       // The files with the writing message.
    Names notReplaced;  // The files whose paths keep what they held.
  } cases[] = {
      {"disk full writing a file of the first batch", {{kWrite, "b.pid", 0}}, {"b.pid"}, {"b.pid"}},
      {"disk full writing a file of the middle batch", {{kWrite, "f.pid", 0}}, {"f.pid"}, {"f.pid"}},
      {"the sync of the first batch fails", {{kSyncAll, "", 1}}, {"a.pid", "b.pid", "c.pid"}, {"a.pid", "b.pid", "c.pid"}},
      {"the sync of the middle batch fails", {{kSyncAll, "", 2}}, {"e.pid", "f.pid"}, {"e.pid", "f.pid"}},
      {"the sync of the last batch fails", {{kSyncAll, "", 3}}, {"g.pid", "h.pid"}, {"g.pid", "h.pid"}},
      {"a rename in the middle batch fails", {{kRename, "e.pid", 0}}, {"e.pid"}, {"e.pid"}},
      {"the directory sync of the middle batch fails", {{kSyncDirectory, "", 2}}, {"e.pid", "f.pid"}, {}},
      {"a write and the sync of its batch fail",
       {{kWrite, "e.pid", 0}, {kSyncAll, "", 2}},
       {"e.pid", "f.pid"},
       {"e.pid", "f.pid"}},
      {"a rename and the directory sync of its batch fail",
       {{kRename, "e.pid", 0}, {kSyncDirectory, "", 2}},
       {"e.pid", "f.pid"},
       {"e.pid"}},
  };
  for (const auto& c : cases) {
    for (const Target target : kTargets) {
      SCOPED_TRACE(std::string(c.what) + ", " + Describe(target));
      RunDirectories setup(target);
      FaultyFileSystem faulty(c.faults);
      RecordingFileSystem recorder(faulty);
      EXPECT_EQ(ConvertInProcess(setup.in(), setup.out(), recorder, kBatchesOfThree), setup.Messages(c.failed));
      EXPECT_EQ(faulty.Failures(), static_cast<int>(c.faults.size()));
      EXPECT_EQ(DirectoryContents(setup.out()), setup.After(c.notReplaced));
      if (target != Target::kInPlace) {
        EXPECT_EQ(DirectoryContents(setup.in()), TheInputs().original);
      }
      const CutReport report = CheckEveryCut(setup.out(), setup.Promise(c.failed), recorder.Record());
      EXPECT_EQ(report.violations, std::vector<std::string>{});
    }
  }
}

}  // namespace
