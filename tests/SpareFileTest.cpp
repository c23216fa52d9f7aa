// Outputs that replace files swap places with them, and the swapped-out
// files are written over by later outputs. Only a file that nobody could
// tell from a new one is written over: whoever still reads the replaced
// file, under another name or through an open descriptor, keeps its bytes.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ExpectedOutput.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/SpareFiles.h"

namespace {

const uid_t kNobody = 65534;

// Holds a descriptor for as long as the case runs.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// A spare beside a target, both the process's own, with the spare changed
// by each case; Reuse writes over the spare only where that change is none.
TEST(SpareFileTest, OnlyAFileNobodyCouldTellFromANewOneIsWrittenOver) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* what;
    std::function<bool(const std::string& spare, OpenFile& held)> change;  // False: cannot be set up here.
    bool reused;
  } cases[] = {
      {"a plain file of the target's owner and group", [](const std::string&, OpenFile&) { return true; }, true},
      {"a file with a second name",
       [](const std::string& spare, OpenFile&) { return ::link(spare.c_str(), (spare + ".link").c_str()) == 0; },
       false},
      {"a file another descriptor still reads",
       [](const std::string& spare, OpenFile& held) {
         held.fd = ::open(spare.c_str(), O_RDONLY);
         return held.fd >= 0;
       },
       false},
      {"a symbolic link",
       [](const std::string& spare, OpenFile&) {
         return ::rename(spare.c_str(), (spare + ".real").c_str()) == 0 &&
                ::symlink((spare + ".real").c_str(), spare.c_str()) == 0;
       },
       false},
      {"a file with an extended attribute",
       [](const std::string& spare, OpenFile&) { return ::setxattr(spare.c_str(), "user.note", "x", 1, 0) == 0; },
       false},
      {"a file flagged not to be dumped",
       [](const std::string& spare, OpenFile& held) {
         held.fd = ::open(spare.c_str(), O_RDONLY);
         int flags = 0;
         const bool set = ::ioctl(held.fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                          (flags |= FS_NODUMP_FL, ::ioctl(held.fd, FS_IOC_SETFLAGS, &flags) == 0);
         ::close(held.fd);
         held.fd = -1;
         return set;
       },
       false},
      {"a file of another owner",
       [root](const std::string& spare, OpenFile&) { return root && ::chown(spare.c_str(), kNobody, -1) == 0; }, false},
      {"a file of another group",
       [root](const std::string& spare, OpenFile&) { return root && ::chown(spare.c_str(), -1, kNobody) == 0; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string spare = dir / ".korvane-abc123.tmp";
    WriteFile(spare, "the bytes of a replaced file");
    WriteFile(dir / "R1.pid", "the file to be replaced");
    OpenFile held;
    if (!c.change(spare, held)) {
      std::cout << "not checked here: " << c.what << std::endl;
      continue;
    }
    FileSystem& system = SystemFileSystem();
    const FileSystem::Handle file = system.Reuse(spare, dir / "R1.pid");
    EXPECT_EQ(file != FileSystem::kNoFile, c.reused);
    if (file == FileSystem::kNoFile) {
      EXPECT_EQ(ReadFile(spare), "the bytes of a replaced file");
      continue;
    }
    // Written over from its start and cut to its new length.
    EXPECT_TRUE(system.Write(file, "new"));
    EXPECT_TRUE(system.Truncate(file, 3));
    EXPECT_TRUE(system.Finish(file, dir / "R1.pid", FileSystem::Standing::kFile));
    EXPECT_EQ(ReadFile(spare), "new");
  }
}

// A swap leaves the replaced file under the other name; where a directory
// or nothing stands at the target, nothing changes.
TEST(SpareFileTest, ExchangeSwapsOutOnlyARegularFile) {
  TempDir dir;
  FileSystem& system = SystemFileSystem();
  WriteFile(dir / "new", "new");
  WriteFile(dir / "R1.pid", "old");
  ASSERT_TRUE(system.Exchange(dir / "new", dir / "R1.pid"));
  EXPECT_EQ(ReadFile(dir / "R1.pid"), "new");
  EXPECT_EQ(ReadFile(dir / "new"), "old");

  ASSERT_EQ(::mkdir((dir / "sub.pid").c_str(), 0755), 0);
  EXPECT_FALSE(system.Exchange(dir / "new", dir / "sub.pid"));
  EXPECT_FALSE(system.Exchange(dir / "new", dir / "missing.pid"));
  EXPECT_EQ(ReadFile(dir / "new"), "old");
  struct stat info {};
  EXPECT_TRUE(::stat((dir / "sub.pid").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
  EXPECT_FALSE(Exists(dir / "missing.pid"));
}

// A long spare written over by a short output holds the output alone.
TEST(SpareFileTest, AShortOutputOverALongSpareHoldsNothingElse) {
  TempDir dir;
  const std::string spare = dir / ".korvane-abc123.tmp";
  WriteFile(spare, std::string(100000, 'x'));
  WriteFile(dir / "R1.pid", "old");
  SpareFiles spares;
  spares.Add(spare);
  {
    AtomicFile output(dir / "R1.pid", SystemFileSystem(), &spares);
    ASSERT_TRUE(output.is_open());
    EXPECT_EQ(output.TemporaryPath(), spare);
    output.Write("short");
    ASSERT_TRUE(output.Commit());
  }
  EXPECT_EQ(ReadFile(dir / "R1.pid"), "short");
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"R1.pid"}) << "the replaced file is removed";
}

// An in-place run in batches of one file, so that the files replaced first
// are written over by later outputs: a program that held an old file open
// and another name of an old file keep its bytes, and no spare is left.
TEST(SpareFileTest, ReadersOfReplacedFilesKeepTheirBytes) {
  TempDir dir;
  for (const char key : std::string("abcdef")) WriteFile(dir / (std::string(1, key) + ".pid"), "x=" + std::string(1, key) + "\n");
  ASSERT_EQ(::link((dir / "b.pid").c_str(), (dir / "b-copy").c_str()), 0);
  OpenFile reader;
  reader.fd = ::open((dir / "a.pid").c_str(), O_RDONLY);
  ASSERT_GE(reader.fd, 0);

  EXPECT_EQ(ConvertInProcess(dir.path(), dir.path(), SystemFileSystem(), BatchLimits{1, uint64_t{1} << 30}),
            std::vector<std::string>{});

  char bytes[16] = {};
  EXPECT_EQ(::pread(reader.fd, bytes, sizeof bytes, 0), 4);
  EXPECT_EQ(std::string(bytes), "x=a\n");
  EXPECT_EQ(ReadFile(dir / "b-copy"), "x=b\n");
  for (const char key : std::string("abcdef")) {
    const std::string name(1, key);
    EXPECT_EQ(ReadFile(dir / (name + ".pid")), ExpectedOutputOfPlainText(name, "x=" + name + "\n"));
  }
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"a.pid", "b-copy", "b.pid", "c.pid", "d.pid",
                                                                   "e.pid", "f.pid"}));
}

}  // namespace
