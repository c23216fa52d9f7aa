// The stand-in that others build on passes each call on to the same call
// of the file system it stands before, so that a stand-in changes only what
// it means to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Opening.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

// A creation for an output's attributes stays one on its way in: a file
// system that gives such a file the attributes' DACL from its first moment
// (Windows) is asked for that, not for a plain new file.
TEST(StandInFileSystemTest, PassesACreationForAttributesOnAsSuch) {
  class Creations : public ForwardingFileSystem {
   public:
    Creations() : ForwardingFileSystem(SystemFileSystem()) {}
    Created CreateNew(const Folder& folder, const std::string& name) override {
      calls.push_back("CreateNew");
      return ForwardingFileSystem::CreateNew(folder, name);
    }
    Created CreateFor(const Folder& folder, const std::string& name, const std::string& security) override {
      calls.push_back("CreateFor");
      return ForwardingFileSystem::CreateFor(folder, name, security);
    }
    std::vector<std::string> calls;
  } inner;
  ForwardingFileSystem outer(static_cast<FileSystem&>(inner));
  TempDir dir;
  const Folder folder = FolderAt(dir.path());
  const FileSystem::Created created = outer.CreateFor(folder, "R1.tmp", std::string());
  ASSERT_TRUE(created.file) << created.result.operation() << " " << created.result.error();
  EXPECT_EQ(inner.calls, std::vector<std::string>{"CreateFor"});
}

}  // namespace
