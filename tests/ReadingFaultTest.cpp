// Each way reading an input can fail, staged in this process by a stand-in
// for the file system: the message the user sees, and the cause the run
// kept (the call that failed, its name, the system's error number), for a
// small input (read whole at once) and a large one (read in blocks); and a
// write the system refuses, with its cause.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "Opening.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"
#include "app/ConvertFile.h"
#include "output/HeldBudget.h"
#include "output/OutputNames.h"
#include "output/RunFolder.h"

namespace {

enum class Fault { kRefused, kOthersLink, kReadFails, kCut, kGrown, kLookFails, kMemoryRunsOut, kBug };

// An input that fails as `fault` says, once half of it was read.
class FaultyInput : public ForwardingInput {
 public:
  FaultyInput(std::unique_ptr<InputFile> inner, Fault fault, std::string name)
      : ForwardingInput(std::move(inner)), fault_(fault), name_(std::move(name)), half_(Facts().state.size / 2) {}

  Result Read(char* to, size_t size, size_t& got) override {
    got = 0;
    if (fault_ == Fault::kMemoryRunsOut && position_ >= half_) throw std::bad_alloc();
    if (fault_ == Fault::kBug) throw std::logic_error("a fault of the program's own");
    if (fault_ == Fault::kReadFails && position_ >= half_) return Result::Failed("read", name_, EIO);
    if (fault_ == Fault::kCut && position_ >= half_) return Result::Done();
    const Result read = ForwardingInput::Read(to, size, got);
    if (read && fault_ == Fault::kGrown && got == 0) {
      to[0] = 'x';
      got = 1;
    }
    if (read && fault_ == Fault::kCut) got = static_cast<size_t>(std::min<uint64_t>(got, half_ - position_));
    position_ += got;
    return read;
  }

  Result Seek(uint64_t offset) override {
    position_ = offset;
    return ForwardingInput::Seek(offset);
  }

  Result Look(FileState& now) override {
    if (fault_ == Fault::kLookFails) return Result::Failed("fstat", name_, EIO);
    return ForwardingInput::Look(now);
  }

 private:
  const Fault fault_;
  const std::string name_;
  const uint64_t half_;
  uint64_t position_ = 0;
};

// Opens inputs through the system's file system and stages `fault` on them.
class FaultyInputs : public ForwardingFileSystem {
 public:
  explicit FaultyInputs(Fault fault) : ForwardingFileSystem(SystemFileSystem()), fault_(fault) {}

  OpenedInput OpenInput(const Folder& folder, const std::string& name) override {
    // As the system answers: a file that refuses this user, and a link
    // another user made, which the input is not reached through.
    if (fault_ == Fault::kRefused || fault_ == Fault::kOthersLink) {
      return {nullptr, Result::Failed("openat", name, EACCES)};
    }
    OpenedInput opened = ForwardingFileSystem::OpenInput(folder, name);
    if (opened.file) opened.file = std::make_unique<FaultyInput>(std::move(opened.file), fault_, name);
    return opened;
  }

 private:
  const Fault fault_;
};

// Prepares the input R1.pid of `in` into `out` through `fileSystem`, as a
// run does: the outcome the run would show.
FileOutcome PrepareOne(FileSystem& fileSystem, const TempDir& in, const TempDir& out) {
  const Folder input = FolderAt(in.path());
  const Folder output = FolderAt(out.path());
  const std::unique_ptr<RunFolder> run = RunFolder::Make(fileSystem, output);
  if (!run) {
    ADD_FAILURE() << "no run folder in " << out.path();
    return {};
  }
  HeldBudget held(fileSystem);
  OutputWriteBehind behind(fileSystem);
  const OutputNames names(fileSystem, output);
  return PrepareFile(fileSystem, held, behind, RunFolders{input, output, run->folder(), names}, "R1.pid");
}

// A document of about 100 kB: read and written in blocks.
std::string LargeText() {
  std::string text = "Pid-Version: 1.1\n";
  while (text.size() < 100000) text += "axis" + std::to_string(text.size()) + ".speed=1200\n";
  return text;
}

TEST(ReadingFaultTest, EachFaultGivesItsMessageAndKeepsItsCause) {
  const struct {
    const char* name;
    Fault fault;
    const char* message;  // Followed by the input's path.
    const char* operation;
    int error;
  } cases[] = {
      {"opening refused", Fault::kRefused, "Korvanex: error while opening input-file: ", "openat", EACCES},
      {"another user's link", Fault::kOthersLink, "Korvanex: error while opening input-file: ", "openat", EACCES},
      {"a read error in the middle", Fault::kReadFails, "Korvanex: error while reading input-file: ", "read", EIO},
      // A change is no failed call: no cause.
      {"cut", Fault::kCut, "Korvanex: error while reading input-file: ", "", 0},
      {"grown", Fault::kGrown, "Korvanex: error while reading input-file: ", "", 0},
      // A look that fails is a failure, not a change.
      {"the last look fails", Fault::kLookFails, "Korvanex: error while reading input-file: ", "fstat", EIO},
      // Memory that runs out is said as such, and the run goes on.
      {"memory runs out", Fault::kMemoryRunsOut, "Korvane: not enough memory ", "", 0},
  };
  for (const std::string& text : {std::string("Pid-Version: 1.1\nx=1\ny=2\n"), LargeText()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (text.size() > 1000 ? ", large" : ", small"));
      TempDir in, out;
      WriteFile(in / "R1.pid", text);
      FaultyInputs fileSystem(c.fault);
      const FileOutcome outcome = PrepareOne(fileSystem, in, out);
      EXPECT_EQ(outcome.message, c.message + (in / "R1.pid"));
      EXPECT_FALSE(outcome.output);
      EXPECT_STREQ(outcome.cause.operation(), c.operation);
      EXPECT_EQ(outcome.cause.name(), c.error == 0 ? "" : "R1.pid");
      EXPECT_EQ(outcome.cause.error(), c.error);
    }
  }
}

// Only lack of memory is caught as such: a fault of the program's own is
// not reported as that.
TEST(ReadingFaultTest, NoOtherExceptionPassesForLackOfMemory) {
  TempDir in, out;
  WriteFile(in / "R1.pid", "Pid-Version: 1.1\nx=1\n");
  FaultyInputs fileSystem(Fault::kBug);
  EXPECT_THROW(PrepareOne(fileSystem, in, out), std::logic_error);
}

// A write the system refuses (a file grown past the process's size limit:
// EFBIG, as a full disk gives ENOSPC) reaches the writing message with its
// cause: the call and the system's error number (the output's file, made
// without a name where the system can, has none to tell yet).
TEST(WritingFaultTest, AFailedWriteKeepsItsCauseUpToTheMessage) {
  TempDir in, out;
  WriteFile(in / "R1.pid", LargeText());
  FileOutcome outcome;
  {
    // The limit holds for this process only while the output is written;
    // the signal it sends is ignored meanwhile, so that the write fails.
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit small = was;
    small.rlim_cur = 4096;
    void (*handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    outcome = PrepareOne(SystemFileSystem(), in, out);
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(outcome.message, "Korvanex: error while writing output-file: " + (out / "R1.pid"));
  EXPECT_FALSE(outcome.output);
  EXPECT_STREQ(outcome.cause.operation(), "write");
  EXPECT_EQ(outcome.cause.error(), EFBIG);
}

}  // namespace
