// The line scanner reads blocks of 64 bytes (with SSE2 or AVX2) and the last
// bytes one at a time; each way must find exactly what a plain search finds,
// wherever a line feed or a marker falls relative to the blocks and to the
// end of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// Every way of reading blocks this processor has, each giving all lines of a
// text and its count of line feeds.
struct Reader {
  const char* name;
  std::function<std::vector<ScannedLine>(const std::string&)> scan;
  std::function<size_t(const std::string&)> count;
};

template <typename Blocks>
Reader ReaderOf(const char* name) {
  return {name,
          [](const std::string& text) {
            std::vector<ScannedLine> lines;
            ScanLines(Blocks{}, text, [&](const ScannedLine& line) { lines.push_back(line); });
            return lines;
          },
          [](const std::string& text) { return CountLineFeeds(Blocks{}, text); }};
}

std::vector<Reader> Readers() {
  std::vector<Reader> readers{ReaderOf<line_scan::ByteByByte>("byte by byte")};
#if defined(KORVANE_SSE2_BLOCKS)
  if (line_scan::ProcessorHasSse2()) readers.push_back(ReaderOf<line_scan::Sse2Blocks>("SSE2"));
#endif
#if defined(KORVANE_AVX2_BLOCKS)
  if (line_scan::ProcessorHasAvx2()) {
    readers.push_back({"AVX2",
                       [](const std::string& text) {
                         std::vector<ScannedLine> lines;
                         auto scan = [&](auto blocks) {
                           ScanLines(blocks, text, [&](const ScannedLine& line) { lines.push_back(line); });
                         };
                         line_scan::RunWithAvx2(scan);
                         return lines;
                       },
                       [](const std::string& text) {
                         size_t count = 0;
                         auto scan = [&](auto blocks) { count = CountLineFeeds(blocks, text); };
                         line_scan::RunWithAvx2(scan);
                         return count;
                       }});
  }
#endif
  return readers;
}

void ExpectSameLines(const std::string& text) {
  static const std::vector<Reader> readers = Readers();
  const size_t feeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  for (const Reader& reader : readers) {
    const std::vector<ScannedLine> scanned = reader.scan(text);
    ASSERT_EQ(scanned.size(), feeds + 1) << reader.name << ": " << testing::PrintToString(text);
    size_t begin = 0;
    for (const ScannedLine& got : scanned) {
      const ScannedLine want = Expected(text, begin);
      ASSERT_EQ(got.begin, begin) << reader.name << ": " << testing::PrintToString(text);
      ASSERT_EQ(got.feed, want.feed) << reader.name << ": " << testing::PrintToString(text) << " from " << begin;
      ASSERT_EQ(got.hasFeed, want.hasFeed) << reader.name << ": " << testing::PrintToString(text) << " from " << begin;
      ASSERT_EQ(got.markers, want.markers) << reader.name << ": " << testing::PrintToString(text) << " from " << begin;
      begin = got.feed + 1;
    }
    ASSERT_EQ(reader.count(text), feeds) << reader.name << ": " << testing::PrintToString(text);
  }
  EXPECT_EQ(CountLineFeeds(text), feeds);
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
  // Each byte lane of the counters holds 255; a text of nothing but line
  // feeds fills every lane, at lengths around the point where lanes are added up.
  for (const Reader& reader : Readers()) {
    for (size_t size : {0, 1, 15, 16, 17, 4079, 4080, 4081, 8159, 8160, 8161, 10000, 100003}) {
      EXPECT_EQ(reader.count(std::string(size, '\n')), size) << reader.name;
      EXPECT_EQ(reader.count(std::string(size, 'x')), 0u) << reader.name;
    }
  }
}

}  // namespace
