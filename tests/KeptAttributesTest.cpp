// Access control lists and user extended attributes: an in-place run keeps
// those of each file it replaces, so that no group gains access and named
// users keep theirs; a new output in a directory with a default ACL takes
// its input's own ACL and permission bits, never what the directory would
// give.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ExpectedOutput.h"
#include "TestSupport.h"

namespace {

// A user with no account here, named in ACL entries by number.
const std::string kNamedUser = "4242";

bool HaveAclTools() { return RunShell("command -v setfacl && command -v getfacl").exitStatus == 0; }

// The ACL of `path` as getfacl shows it, without the header that names the
// file; "" when it cannot be read.
std::string AclOf(const std::string& path) {
  const RunResult result = RunShell("getfacl --omit-header --numeric '" + path + "'");
  EXPECT_EQ(result.exitStatus, 0) << result.errorText;
  return result.outputText;
}

bool SetAcl(const std::string& arguments, const std::string& path) {
  return RunShell("setfacl " + arguments + " '" + path + "'").exitStatus == 0;
}

std::string Attribute(const std::string& path, const std::string& name) {
  char value[256];
  const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
  return size < 0 ? "(none: " + std::string(std::strerror(errno)) + ")" : std::string(value, static_cast<size_t>(size));
}

// The permission bits of `path`, in octal.
std::string ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return mode;
}

// Files with a named user in their ACL (the group entry empty), with a user
// extended attribute, with both and with neither, replaced in place: each
// keeps its ACL, its attributes and its mode, and its group gains nothing.
TEST(KeptAttributesTest, AnInPlaceRunKeepsAclsAndUserAttributes) {
  if (!HaveAclTools()) GTEST_SKIP() << "setfacl and getfacl are missing (Debian: acl)";
  const struct {
    const char* name;
    bool acl;
    const char* attribute;
  } cases[] = {
      {"acl.pid", true, nullptr},
      {"attribute.pid", false, "station 7"},
      {"both.pid", true, "line 3"},
      {"plain.pid", false, nullptr},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    WriteFile(path, "x=1");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    if (c.acl && !SetAcl("-m u:" + kNamedUser + ":rw,g::---", path)) {
      GTEST_SKIP() << "this file system takes no ACLs";
    }
    if (c.attribute && ::lsetxattr(path.c_str(), "user.robot", c.attribute, std::strlen(c.attribute), 0) != 0) {
      GTEST_SKIP() << "this file system takes no user extended attributes: " << std::strerror(errno);
    }
  }
  struct Before {
    std::string acl;
    std::string mode;
  };
  std::map<std::string, Before> before;
  for (const auto& c : cases) before[c.name] = {AclOf(dir / c.name), ModeOf(dir / c.name)};
  ASSERT_NE(before["acl.pid"].acl.find("user:" + kNamedUser + ":rw-"), std::string::npos) << before["acl.pid"].acl;

  const RunResult result = RunKorvane({dir.path() + "|" + dir.path() + "|4721"});
  EXPECT_EQ(result.errorText, "");
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    SCOPED_TRACE(c.name);
    EXPECT_NE(ReadFile(path), "x=1") << "not replaced";
    EXPECT_EQ(AclOf(path), before[c.name].acl);
    EXPECT_EQ(ModeOf(path), before[c.name].mode) << "the group's bits (the ACL's mask) changed";
    if (c.attribute) {
      EXPECT_EQ(Attribute(path, "user.robot"), c.attribute);
    }
  }
}

// Into a directory whose default ACL names a user, a new output takes its
// input's ACL and permission bits: the directory lets in nobody the input
// keeps out (a copy would have let the named user read a 0640 file).
TEST(KeptAttributesTest, ANewOutputTakesItsInputsAclNotTheDirectorysDefault) {
  if (!HaveAclTools()) GTEST_SKIP() << "setfacl and getfacl are missing (Debian: acl)";
  const struct {
    mode_t mode;
    const char* acl;  // Given to the input; nullptr for none.
  } inputs[] = {{0600, nullptr}, {0640, nullptr}, {0644, nullptr}, {0640, "u:4243:r"}};
  for (const auto& input : inputs) {
    SCOPED_TRACE(testing::Message() << std::oct << input.mode << " " << (input.acl ? input.acl : "no ACL"));
    TempDir in, out;
    if (!SetAcl("-d -m u::rw,u:" + kNamedUser + ":rw,g::r,o::r", out.path())) {
      GTEST_SKIP() << "this file system takes no ACLs";
    }
    WriteFile(in / "R1.pid", "x=1");
    ASSERT_EQ(::chmod((in / "R1.pid").c_str(), input.mode), 0);
    if (input.acl != nullptr) {
      ASSERT_TRUE(SetAcl(std::string("-m ") + input.acl, in / "R1.pid"));
    }

    const RunResult result = RunShell("umask 022; exec \"$KORVANE\" '" + in.path() + "|" + out.path() + "|4721'");
    EXPECT_EQ(result.errorText, "");
    EXPECT_EQ(ReadFile(out / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
    EXPECT_EQ(AclOf(out / "R1.pid"), AclOf(in / "R1.pid"));
    EXPECT_EQ(ModeOf(out / "R1.pid"), ModeOf(in / "R1.pid"));
  }
}

}  // namespace
