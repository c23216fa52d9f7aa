// In place, an output replaces only the input as it was read: one look that
// finds any of its facts changed tells a changed file.
#include <gtest/gtest.h>

#include <functional>

#include "output/PutInPlace.h"

namespace {

TEST(PutInPlaceTest, AnyChangeToTheReadInputIsSeen) {
  FileFacts input;
  input.ownersKnown = true;
  input.owner = 1000;
  input.group = 100;
  input.storedMode = 0640;
  input.id = FileId{7, 42};
  input.state = {3, 1700000000, 5, 1700000001, 6};
  Entry seen;
  seen.isFile = true;
  seen.mode = 0640;
  seen.id = FileId{7, 42};
  seen.owner = 1000;
  seen.group = 100;
  seen.state = input.state;
  const struct {
    const char* change;
    std::function<void(Entry&)> make;
    bool asRead;              // Before an exchange, the change time counts...
    bool asReadAfterExchange; // ... after one, which moves it, it does not.
  } cases[] = {
      {"none", [](Entry&) {}, true, true},
      {"appended to", [](Entry& e) { e.state.size = 4; }, false, false},
      {"written over", [](Entry& e) { e.state.modifiedPart = 9; }, false, false},
      {"its times set back", [](Entry& e) { e.state.changed = 1700000099; }, false, true},
      {"chmod", [](Entry& e) { e.mode = 0600; }, false, false},
      {"chown", [](Entry& e) { e.owner = 1001; }, false, false},
      {"chgrp", [](Entry& e) { e.group = 101; }, false, false},
      {"another file", [](Entry& e) { e.id.inode = 43; }, false, false},
      {"another file system", [](Entry& e) { e.id.device = 8; }, false, false},
      {"a folder", [](Entry& e) { e.isFile = false; e.isFolder = true; }, false, false},
  };
  for (const auto& c : cases) {
    Entry found = seen;
    c.make(found);
    EXPECT_EQ(IsAsRead(found, input, true), c.asRead) << c.change;
    EXPECT_EQ(IsAsRead(found, input, false), c.asReadAfterExchange) << c.change << ", after an exchange";
  }
}

}  // namespace
