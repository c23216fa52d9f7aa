// Which security an output's file is created with: the finished output's
// own, from the start, or its folder's where the output takes that anyway.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "output/SecurityAtCreation.h"

namespace {

TEST(SecurityAtCreationTest, TheFileStartsWithTheSecurityTheOutputEndsWith) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> extended;
    std::string created;
  } rows[] = {
      {"a new output: what the folder gives", {}, ""},
      {"a replaced file whose DACL was inherited: what the folder gives",
       {{"windows.attributes", "a"}, {"windows.created", "c"}}, ""},
      {"a replaced file's own owner and DACL", {{"windows.attributes", "a"}, {kSecurityEntry, "sd"}}, "sd"},
      {"a POSIX ACL is no Windows security", {{kAccessAclEntry, "acl"}}, ""},
  };
  for (const auto& row : rows) {
    OutputAttributes attributes;
    attributes.extended = row.extended;
    EXPECT_EQ(SecurityAtCreation(attributes), row.created) << row.what;
  }
}

}  // namespace
