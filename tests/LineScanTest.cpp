// The line scanner looks at 64 bytes at a time and at the last bytes one at a
// time; it must find exactly what a plain search finds, wherever a line feed
// or a marker falls relative to those blocks and to the end of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pid/LineScan.h"

namespace {

// What a plain search gives for the line starting at `begin`.
ScannedLine Expected(const std::string& text, size_t begin) {
  const size_t feed = text.find('\n', begin);
  const size_t end = feed == std::string::npos ? text.size() : feed;
  const std::string line = text.substr(begin, end - begin);
  unsigned markers = 0;
  if (line.find("Robot-Key") != std::string::npos) markers |= kRobotKeyMarker;
  if (line.find("Pid-Version") != std::string::npos) markers |= kVersionMarker;
  if (line.find("Checksum") != std::string::npos) markers |= kChecksumMarker;
  return {begin, end, feed != std::string::npos, markers};
}

void ExpectSameLines(const std::string& text) {
  std::vector<ScannedLine> scanned;
  ScanLines(text, [&](const ScannedLine& line) { scanned.push_back(line); });
  size_t begin = 0;
  for (const ScannedLine& got : scanned) {
    const ScannedLine want = Expected(text, begin);
    ASSERT_EQ(got.begin, begin) << testing::PrintToString(text);
    ASSERT_EQ(got.feed, want.feed) << testing::PrintToString(text) << " from " << begin;
    ASSERT_EQ(got.hasFeed, want.hasFeed) << testing::PrintToString(text) << " from " << begin;
    ASSERT_EQ(got.markers, want.markers) << testing::PrintToString(text) << " from " << begin;
    begin = got.feed + 1;
  }
  EXPECT_EQ(scanned.size(), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  EXPECT_EQ(CountLineFeeds(text), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST(LineScanTest, FindsEveryMarkerAtEveryOffsetAndNearTheEnd) {
  // Whole markers, markers cut short by a line feed or by the end of the
  // text, and look-alikes whose first and last bytes match.
  const std::vector<std::string> pieces = {"Robot-Key", "Pid-Version", "Checksum", "Pid-Versio",
                                           "Robot-Ke\nRobot-Key", "Pxxxxxxxxxn", "Rxxxxxxxy", "Cxxxxxxm",
                                           "Check\nsum", "Pid-Version\r\n"};
  for (const std::string& piece : pieces) {
    for (size_t before = 0; before < 140; ++before) {
      for (size_t after : {0, 1, 5, 15, 16, 17, 30, 63, 64, 65, 80}) {
        ExpectSameLines(std::string(before, 'x') + piece + std::string(after, 'y'));
        ExpectSameLines(std::string(before, '\n') + piece + "\n" + std::string(after, 'x'));
      }
    }
  }
}

TEST(LineScanTest, AgreesWithAPlainSearchOnRandomText) {
  // Few letters, so that markers, their look-alikes and line feeds are dense.
  const std::string tokens[] = {"Robot-Key", "Pid-Version", "Checksum", "R", "P", "C", "y", "n", "m", "x", "\n", "\r\n", "=1"};
  std::mt19937 random(4721);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) text += tokens[random() % (sizeof tokens / sizeof tokens[0])];
    ExpectSameLines(text);
  }
}

TEST(LineScanTest, CountsLineFeedsPastWhatOneByteLaneHolds) {
  // Each 16-byte lane of the counter holds 255; a text of nothing but line
  // feeds fills every lane, at lengths around the point where lanes are added up.
  for (size_t size : {0, 1, 15, 16, 17, 4079, 4080, 4081, 10000, 100003}) {
    EXPECT_EQ(CountLineFeeds(std::string(size, '\n')), size);
    EXPECT_EQ(CountLineFeeds(std::string(size, 'x')), 0u);
  }
}

}  // namespace
