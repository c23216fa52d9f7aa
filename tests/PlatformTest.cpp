// The platform services on a real file system, the same tests on Linux and
// (under wine) on Windows: the safe output file, the directory search, file
// input and paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Opening.h"
#include "LinesRead.h"
#include "OutputAlone.h"
#include "StandInFileSystem.h"
#include "pid/PidFile.h"
#include "framework/FileFind.h"
#include "streams/FileInput.h"
#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/Path.h"
#include "output/TemporaryName.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory, removed with its contents at the end.
class Directory {
 public:
  Directory() {
    static int serial = 0;
    const fs::path base = fs::temp_directory_path();
    for (;; ++serial) {
      path_ = base / ("korvane-platform-" + std::to_string(serial) + "-" + std::to_string(std::rand()));
      if (fs::create_directory(path_)) break;
    }
  }
  ~Directory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // The path of `name` in it, composed as the program composes paths.
  std::string operator/(const std::string& name) const { return JoinPath(path_.string(), name); }
  std::string text() const { return path_.string(); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Names = std::vector<std::string>;

TEST(PlatformTest, AnOutputAppearsWholeOnlyOnCommit) {
  Directory dir;
  const std::string bytes = std::string("a\r\nb\0c\n", 7) + std::string(3 << 20, 'x');
  {
    OutputAlone out(dir / "R1.pid");
    ASSERT_TRUE(out.is_open());
    out.text().Write(bytes);
    ASSERT_TRUE(out.text().Flush());
    // A temporary file, named or (Linux) without a name, holds the bytes;
    // beside it, where the run keeps one, the run's record of it.
    Names names = dir.Names();
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return IsRunRecordName(n); }),
                names.end());
    for (const std::string& name : names) {
      EXPECT_EQ(name.rfind(".korvane-", 0), 0u) << name << " exists before the commit";
    }
    EXPECT_LE(names.size(), 1u);
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(dir.Names(), Names{"R1.pid"});
  EXPECT_TRUE(Get(dir / "R1.pid") == bytes) << "bytes go out unchanged, in binary";
}

TEST(PlatformTest, AnOutputReplacesOnlyOnCommit) {
  Directory dir;
  Put(dir / "R1.pid", "old");
  {
    OutputAlone out(dir / "R1.pid");
    ASSERT_TRUE(out.is_open());
    out.text().Write("discarded");
  }
  EXPECT_EQ(Get(dir / "R1.pid"), "old");
  EXPECT_EQ(dir.Names(), Names{"R1.pid"});
  OutputAlone out(dir / "R1.pid");
  ASSERT_TRUE(out.is_open());
  out.text().Write("new");
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Get(dir / "R1.pid"), "new");
  EXPECT_EQ(dir.Names(), Names{"R1.pid"});
}

TEST(PlatformTest, AnOutputDoesNotOpenWhereNoFileCanBe) {
  Directory dir;
  fs::create_directory(dir / "sub.pid");
  EXPECT_FALSE(OutputAlone(dir / "sub.pid").is_open()) << "a directory stands at the path";
  EXPECT_FALSE(OutputAlone(JoinPath(dir / "missing", "R1.pid")).is_open()) << "the directory is missing";
  EXPECT_EQ(dir.Names(), Names{"sub.pid"});
}

// A temporary name is never taken for a file to convert, and a target that
// fits a length limit has a temporary path that fits it too.
TEST(PlatformTest, TemporaryPathsStayBesideTheTargetAndWithinItsLength) {
  const std::string directory = JoinPath("out", "");
  const struct {
    std::string name;
    size_t longest;
    std::string prefix;
    size_t length;  // Of the whole temporary path.
  } cases[] = {
      {"R1001.pid", SIZE_MAX, directory + ".korvane-", directory.size() + 19},
      {"R1001.pid", directory.size() + 18, directory + "~", directory.size() + 9},
      {"ab.pid", directory.size() + 6, directory + "~", directory.size() + 6},
      {".pid", directory.size() + 4, directory + "~", directory.size() + 4},
  };
  for (const auto& c : cases) {
    const std::string first = TemporaryPathBeside(JoinPath("out", c.name), 0, c.longest);
    const std::string second = TemporaryPathBeside(JoinPath("out", c.name), 0, c.longest);
    EXPECT_EQ(first.substr(0, c.prefix.size()), c.prefix) << c.name;
    EXPECT_EQ(first.size(), c.length) << first;
    EXPECT_NE(first, second) << "two calls gave the same name";
    std::string lower = first;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_NE(lower.substr(lower.size() - 4), ".pid") << first;
    // Each form is known as such, so that what an ended run left is found.
    const std::string name = first.substr(NameStart(first));
    EXPECT_TRUE(c.prefix.back() == '~' ? IsShortTemporaryName(name) : IsTemporaryName(name)) << first;
  }
}

TEST(PlatformTest, ShortTemporaryNamesAreATildeAndLettersOrDigits) {
  for (const char* name : {"~a", "~Ab3dE9x", "~0"}) EXPECT_TRUE(IsShortTemporaryName(name)) << name;
  for (const char* name : {"~", "~$report.docx", "~WRL0001.tmp", "a~bc", "~ab-c", ".korvane-abc123.tmp"}) {
    EXPECT_FALSE(IsShortTemporaryName(name)) << name;
  }
}

TEST(PlatformTest, FindFileMatchesTheSuffixInAnyCaseInByteOrder) {
  Directory dir;
  for (const char* name : {"b.pid", "A.PID", "x.Pid", ".pid", "c.pidx", "d.txt", "pid", "e.pid.bak"}) Put(dir / name, "");
  CFileFind search(SystemFileSystem());
  bool more = search.FindFile(FolderAt(dir.text()), "*.pid");
  ASSERT_TRUE(more);
  Names found;
  while (more) {
    more = search.FindNextFile();
    found.push_back(search.GetFileName());
  }
  EXPECT_EQ(found, (Names{".pid", "A.PID", "b.pid", "x.Pid"}));
}

TEST(PlatformTest, FindFileInADirectoryWithoutMatchesOrWithoutTheDirectory) {
  Directory dir;
  Put(dir / "R1.txt", "");
  CFileFind search(SystemFileSystem());
  EXPECT_FALSE(search.FindFile(FolderAt(dir.text()), "*.pid"));
  EXPECT_FALSE(search.SearchFailed()) << "nothing to convert is no failure";
  EXPECT_FALSE(search.FindFile(FolderAt(dir / "missing"), "*.pid"));
  EXPECT_TRUE(search.SearchFailed());
  EXPECT_FALSE(search.FindFile(FolderAt(dir / "R1.txt"), "*.pid"));
  EXPECT_TRUE(search.SearchFailed()) << "a file is no directory";
  EXPECT_FALSE(search.FindNextFile());
  EXPECT_EQ(search.GetFileName(), "");
}

// The system's file system, whose listing breaks off after its first entry.
class ListingBreaksOff : public ForwardingFileSystem {
 public:
  ListingBreaksOff() : ForwardingFileSystem(SystemFileSystem()) {}
  bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) override {
    bool first = true;
    const bool listed = ForwardingFileSystem::List(folder, [&](std::string_view name, Listed listed) {
      if (first) visit(name, listed);
      first = false;
    });
    return listed && first;
  }
};

TEST(PlatformTest, FindFileInAFolderWhoseListingFailsMatchesNothing) {
  Directory dir;
  for (const char* name : {"R1.pid", "R2.pid"}) Put(dir / name, "");
  ListingBreaksOff fileSystem;
  CFileFind search(fileSystem);
  EXPECT_FALSE(search.FindFile(FolderAt(dir.text()), "*.pid"));
  EXPECT_TRUE(search.SearchFailed());
  EXPECT_FALSE(search.FindNextFile());
  EXPECT_EQ(search.GetFileName(), "");
}

TEST(PlatformTest, FileInputReadsBytesUnchangedAndOpensOnlyFiles) {
  Directory dir;
  const std::string bytes("x=1\r\ny\rz\n\0\xff\r\n", 13);
  Put(dir / "R1.pid", bytes);
  const Folder folder = FolderAt(dir.text());
  std::unique_ptr<InputFile> file = InputAt(folder, "R1.pid");
  ASSERT_TRUE(file);
  FileTextInput input(std::move(file));
  const Names lines{"x=1\r", "y\rz", std::string("\0\xff\r", 3), ""};
  EXPECT_EQ(LinesRead(input), lines);
  EXPECT_FALSE(input.bad());
  input.Rewind();
  EXPECT_EQ(LinesRead(input), lines) << "read again after a rewind";

  fs::create_directory(dir / "sub.pid");
  // A folder is no file: found and refused (Linux, where it opens), or
  // refused by the system with its error number (Windows). Nothing found is
  // the system's own failure.
  const FileSystem::OpenedInput folderOpened = SystemFileSystem().OpenInput(folder, "sub.pid");
  EXPECT_FALSE(folderOpened.file);
  EXPECT_TRUE(folderOpened.result.why() == Result::Why::kNotAFile ? folderOpened.result.error() == -1
                                                                   : folderOpened.result.error() > 0);
  const FileSystem::OpenedInput missing = SystemFileSystem().OpenInput(folder, "missing.pid");
  EXPECT_FALSE(missing.file);
  EXPECT_EQ(missing.result.why(), Result::Why::kOther);
  EXPECT_GT(missing.result.error(), 0);
}

TEST(PlatformTest, RobotKeyIsTheNameAfterTheLastSeparator) {
  EXPECT_EQ(PidFile(JoinPath(JoinPath("cell", "robots"), "R1001.pid")).robotKey, "R1001");
  EXPECT_EQ(PidFile(JoinPath("", "R7.PID")).robotKey, "R7");
  EXPECT_EQ(NameStart(JoinPath("dir", "n")), 4u);
  if (IsPathSeparator('\\')) {
    // Windows takes either separator, and a name holds neither; a colon
    // ends a drive.
    EXPECT_EQ(PidFile("C:\\pid/cell\\R1.pid").robotKey, "R1");
    EXPECT_EQ(PidFile("\\\\server\\share\\R2.pid").robotKey, "R2");
    EXPECT_EQ(PidFile("Q:R3.pid").robotKey, "R3");
    EXPECT_EQ(PidFile("\\\\?\\C:\\in\\R4.pid").robotKey, "R4");
  } else {
    // On Linux a backslash is an ordinary character of a name.
    EXPECT_EQ(PidFile("/srv/pid/R\\1.pid").robotKey, "R\\1");
  }
}

// Lead bytes of code page 932: a stand-in for the system's rule, so that
// these cases read the same on every machine.
bool IsLeadByteOf932(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return (code >= 0x81 && code <= 0x9f) || (code >= 0xe0 && code <= 0xfc);
}

TEST(PlatformTest, TheNameStartsAfterTheLastSeparatorCharacter) {
  // The separator as this system joins paths; after a lead byte it is the
  // second byte of a character (on Windows "表" and "ソ" are 0x95 0x5c and
  // 0x83 0x5c in code page 932), no separator.
  const char separator = JoinPath("a", "b")[1];
  const std::string table = std::string("\x95") + separator;
  const std::string so = std::string("\x83") + separator;
  const struct {
    std::string path;
    size_t nameStart;
    std::string key;
  } cases[] = {
      {JoinPath("in", table + "1.pid"), 3, table + "1"},
      {JoinPath("in", so + table + ".PID"), 3, so + table},
      {"in" + (separator + table) + separator + "R1.pid", 6, "R1"},
      {table + ".pid", 0, table},
      {JoinPath("in", "R1\x83.pid.pid"), 3, "R1\x83.pid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameStart(c.path, IsLeadByteOf932), c.nameStart) << c.path;
    EXPECT_EQ(RobotKeyFromPath(c.path, IsLeadByteOf932), c.key) << c.path;
  }
  // Read as bytes, the same paths are cut at the second byte.
  EXPECT_EQ(RobotKeyFromPath(JoinPath("in", table + "1.pid"), [](char) { return false; }), "1");
}

TEST(PlatformTest, JoiningANameKeepsTheFolderItsTextNames) {
  struct Case {
    std::string folder, path;
  };
  // Windows: "Q:" is the current folder of drive Q and "\\" the root of the
  // current drive: a separator after either would name another folder (Q's
  // root, a server).
  const std::vector<Case> onWindows = {
      {"Q:", "Q:n"}, {"q:", "q:n"}, {"Q:\\", "Q:\\n"}, {"\\", "\\n"}, {"/", "/n"},
      {"C:\\in", "C:\\in\\n"}, {"C:\\in/", "C:\\in/n"}, {"\\\\?\\C:\\in", "\\\\?\\C:\\in\\n"},
      {"", "\\n"}, {"QQ:", "QQ:\\n"},
  };
  const std::vector<Case> onLinux = {{"in", "in/n"}, {"", "/n"}, {"Q:", "Q:/n"}, {"in\\", "in\\/n"}};
  const std::vector<Case>& cases = IsPathSeparator('\\') ? onWindows : onLinux;
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, "n"), c.path) << c.folder;
    EXPECT_EQ(c.path.substr(NameStart(c.path)), "n") << c.path;
    // The text found may differ ("" and "\" both name the root); the path it gives may not.
    EXPECT_EQ(JoinPath(FolderTextOf(c.path), "n"), c.path) << c.path;
  }
}

}  // namespace
