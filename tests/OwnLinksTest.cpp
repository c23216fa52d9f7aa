// A folder's text and an input's name are followed through the runner's own
// links name by name, as the system would follow them: ".", "..", a final
// "/", links relative and absolute, and at most 40 links on one way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Opening.h"
#include "TestSupport.h"
#include "streams/FileInput.h"
#include "system/Folder.h"

namespace {

TEST(OwnLinksTest, TheRunnersLinksLeadWhereTheSystemsWould) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  WriteFile(dir / "sub/R1.pid", "x=1");
  const auto link = [&](const std::string& target, const std::string& at) {
    ASSERT_EQ(::symlink(target.c_str(), (dir / at).c_str()), 0) << at;
  };
  link("sub/..", "up");
  link(dir / "sub", "absolute");
  link("sub/R1.pid", "file.pid");
  link("self", "self");
  link("nowhere", "dangling");
  // chain0 leads to sub through 41 links, chain1 through 40.
  for (int i = 0; i < 40; ++i) link("chain" + std::to_string(i + 1), "chain" + std::to_string(i));
  link("sub", "chain40");

  const struct {
    const char* text;
    bool opens;
  } folders[] = {
      {"sub", true},          {"sub/", true},       {"sub/.", true},       {"up/sub", true},
      {"up/up/./sub", true},  {"absolute/", true},  {"chain1", true},      {"sub/../sub", true},
      {"chain0", false},      {"self", false},      {"dangling", false},   {"sub/R1.pid", false},
      {"sub/R1.pid/", false}, {"file.pid/", false}, {"missing/..", false}, {"file.pid/..", false},
  };
  for (const auto& row : folders) {
    const FileSystem::OpenedFolder opened = SystemFileSystem().OpenFolderByText(dir / row.text);
    const Folder& folder = opened.folder;
    EXPECT_EQ(folder.is_open(), row.opens) << row.text;
    // The folder opened is the one the system's own look-up reaches; one
    // not opened keeps the system's own cause, or is a file found.
    struct stat reached {};
    struct stat held {};
    const bool looked = ::stat((dir / row.text).c_str(), &reached) == 0;
    const int error = looked ? -1 : errno;
    const bool system = looked && S_ISDIR(reached.st_mode);
    EXPECT_EQ(system, row.opens) << row.text;
    EXPECT_EQ(opened.result.error(), system ? 0 : error) << row.text;
    if (looked && !system) {
      EXPECT_EQ(opened.result.why(), Result::Why::kNotAFile) << row.text;
    }
    if (!folder.is_open() || !system) continue;
    ASSERT_EQ(::fstat(static_cast<int>(folder.handle()), &held), 0) << row.text;
    EXPECT_TRUE(held.st_dev == reached.st_dev && held.st_ino == reached.st_ino) << row.text;
  }
  const Folder top = FolderAt(dir.path());
  ASSERT_TRUE(top.is_open());
  EXPECT_TRUE(InputAt(top, "file.pid"));
  for (const char* name : {"self", "dangling", "up"}) {
    EXPECT_FALSE(InputAt(top, name)) << name;
  }
}

}  // namespace
