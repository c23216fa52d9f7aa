#include <gtest/gtest.h>

#include <vector>

#include "pid/PidFile.h"
#include "tests/support/MemoryStreams.h"

namespace {

using Lines = std::vector<std::string>;

struct Document {
  Lines lines;
  std::string version;
  uint64_t versionPos;
  uint64_t checksumPos;
};

// The first `count` stored lines of `in`, read again from its start the way
// a document's writing reads them.
Lines StoredLines(TextInput& in, uint64_t count) {
  Lines lines;
  in.Rewind();
  LineReader reader(in);
  reader.ForEach([&](const PidLine& line) {
    if (line.kind != LineKind::kParameter || lines.size() >= count) return;
    if (line.whole) {
      lines.emplace_back(line.text);
    } else {
      lines.emplace_back();
      reader.Pieces([&](std::string_view piece) { lines.back().append(piece.data(), piece.size()); });
    }
  });
  return lines;
}

Document Read(const std::string& text) {
  PidFile document("abc");
  MemoryTextInput in(text);
  in >> document;
  return {StoredLines(in, document.lines.Count()), document.version, document.versionPos, document.checksumPos};
}

TEST(RobotKeyTest, TakesTheFileNameUpToItsExtension) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"in/R1234.pid", "R1234"},   {"R1234.pid", "R1234"},        {"R1234", "R1234"},
      {"in/R1234.PID", "R1234"},   {"in/R1234.Pid", "R1234"},     {"data.pid/R1.pid", "R1"},
      {"/R7.pid", "R7"},           {".pid", ""},                  {"in/.pid", ""},
      {"in//R8.pid", "R8"},        {"in/R9.pid.pid", "R9"},       {"in/a b.pid", "a b"},
      {"in/\xE9t\xE9.pid", "\xE9t\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(PidFile(c.path).robotKey, c.key) << c.path;
}

TEST(PidReadTest, StoresLinesAsATextModeStreamDeliversThem) {
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {""}},
      {"a\nb\n", {"a", "b", ""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\r\r\nb\rc\r", {"a\r", "b\rc\r"}},
      {"\n\n", {"", "", ""}},
      {"\r\r", {"\r\r"}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
      {std::string(2999, 'x') + "\ny", {std::string(2999, 'x'), "y"}},
      {std::string(7000, 'y'), {std::string(7000, 'y')}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text).lines, c.lines) << testing::PrintToString(c.text);
}

TEST(PidReadTest, RecognisesMarkerLinesAnywhereInALine) {
  const struct {
    std::string text;
    Lines lines;
    std::string version;
    size_t versionPos;
    size_t checksumPos;
  } cases[] = {
      // No marker: everything is body, version "1.0".
      {"a\nb", {"a", "b"}, "1.0", 0, 2},
      {"", {""}, "1.0", 0, 1},
      // A robot-key line is dropped whatever else it holds.
      {"x Robot-Key: R9 Pid-Version: 2.0 Checksum\na", {"a"}, "1.0", 0, 1},
      // Version lines: the pattern's blank matches any white space, also none.
      {"l1\nPid-Version: 1.1\nb1\nChecksum: 5\nt1", {"l1", "b1", "t1"}, "1.1", 1, 2},
      {"Pid-Version:1.1\na", {"a"}, "1.1", 0, 1},
      {"Pid-Version: \t1.1 comment\na", {"a"}, "1.1", 0, 1},
      {"Pid-Version: 1.0\na\nPid-Version: 2.0\nb", {"a", "b"}, "2.0", 1, 2},
      {"Pid-Version: " + std::string(10000, '9'), {}, std::string(10000, '9'), 0, 0},
      // A parameter named after the checksum moves the checksum position.
      {"a\nMyChecksumLimit=3\nb", {"a", "b"}, "1.0", 0, 1},
      // A checksum line before any stored line counts as none.
      {"Robot-Key: abc\r\nPid-Version: 1.1\r\nChecksum: 1\r\n", {""}, "1.1", 0, 1},
      {"Robot-Key: abc\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 1\r\n", {"x=1", ""}, "1.1", 0, 1},
      // A checksum line before the version line with a stored line between
      // them counts as none: the body runs to the end.
      {"p1\nChecksum: 1\np2\nPid-Version: 1.1\np3", {"p1", "p2", "p3"}, "1.1", 2, 3},
      // Right before the version line, after a stored line, it ends an empty
      // body: what follows is trailing. Marker lines between the two count
      // for nothing; before every stored line it counts as none again.
      {"a\nChecksum: 1\nPid-Version: 1.1\nb", {"a", "b"}, "1.1", 1, 1},
      {"a\nChecksum: 1\nRobot-Key: x\nPid-Version: 1.1\nb", {"a", "b"}, "1.1", 1, 1},
      {"Checksum: 1\nPid-Version: 1.1\nb", {"b"}, "1.1", 0, 1},
  };
  for (const auto& c : cases) {
    const Document document = Read(c.text);
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 80)));
    EXPECT_EQ(document.lines, c.lines);
    EXPECT_EQ(document.version, c.version);
    EXPECT_EQ(document.versionPos, c.versionPos);
    EXPECT_EQ(document.checksumPos, c.checksumPos);
  }
}

TEST(PidReadTest, RefusesVersionLinesThatDoNotParse) {
  const std::string cases[] = {
      " Pid-Version: 1.1",  "Pid-Version:",     "Pid-Version:   \t", "# see Pid-Version",
      "Pid-Version 1.1",    "a\nPid-Version:\nb",
  };
  for (const std::string& text : cases) {
    try {
      Read(text);
      ADD_FAILURE() << "accepted " << testing::PrintToString(text);
    } catch (const Error& error) {
      EXPECT_EQ(error.kind, Error::SyntaxError);
      EXPECT_STREQ(error.message, "unknown Pid-Version");
    }
  }
}

TEST(PidReadTest, KeepsLinesStoredBeforeARefusedVersionLine) {
  PidFile document("abc");
  MemoryTextInput in("a\nb\nPid-Version:\nc");
  EXPECT_THROW(in >> document, Error);
  ASSERT_EQ(document.lines.Count(), 2u);
  EXPECT_EQ(StoredLines(in, document.lines.Count())[1], "b");
}

}  // namespace
