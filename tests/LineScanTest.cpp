// The line scanner reads blocks of 64 bytes (with SSE2 or AVX2) and the last
// bytes one at a time; each way, with each marking, must find exactly what a
// plain search finds, wherever a line feed or a marker falls relative to the
// blocks and to the end of the text, and must visit or pass every line once.
#include <gtest/gtest.h>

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

// What a scan handed on, in order: a visited line, or plain lines passed.
struct Event {
  ScannedLine line;
  bool passed;
  size_t passedBegin;
  size_t passedEnd;
  uint64_t count;
};

// The markings: every line visited; plain lines ending in CR LF taken in
// runs, every other run offered refused; plain lines only counted.
enum class Marking { kEveryLine, kCrLfRuns, kMarkedOnly };
const Marking kMarkings[] = {Marking::kEveryLine, Marking::kCrLfRuns, Marking::kMarkedOnly};
const char* NameOf(Marking marking) {
  return marking == Marking::kEveryLine ? "every line" : marking == Marking::kCrLfRuns ? "CR LF runs" : "marked only";
}

struct Recorder {
  std::string_view text;
  std::vector<Event>& events;
  bool Record(std::string_view lines, uint64_t count) {
    const size_t begin = static_cast<size_t>(lines.data() - text.data());
    events.push_back({{}, true, begin, begin + lines.size(), count});
    return true;
  }
};

struct TakesCrLfRuns {
  static constexpr bool kVisitsPlainLines = true;
  static constexpr bool kCrLfRuns = true;
  Recorder& recorder;
  bool refuse = false;
  bool Pass(std::string_view lines, uint64_t count) {
    refuse = !refuse;
    return !refuse && recorder.Record(lines, count);
  }
};

struct CountsPlainLines {
  static constexpr bool kVisitsPlainLines = false;
  static constexpr bool kCrLfRuns = false;
  Recorder& recorder;
  bool Pass(std::string_view lines, uint64_t count) { return recorder.Record(lines, count); }
};

template <typename Blocks>
std::vector<Event> Scan(Blocks blocks, const std::string& text, Marking marking) {
  std::vector<Event> events;
  Recorder recorder{text, events};
  const auto visit = [&](const ScannedLine& line) { events.push_back({line, false, 0, 0, 0}); };
  switch (marking) {
    case Marking::kEveryLine:
      ScanLines(blocks, text, EveryLine{}, visit);
      break;
    case Marking::kCrLfRuns:
      ScanLines(blocks, text, TakesCrLfRuns{recorder}, visit);
      break;
    case Marking::kMarkedOnly:
      ScanLines(blocks, text, CountsPlainLines{recorder}, visit);
      break;
  }
  return events;
}

// Every way of reading blocks this processor has.
struct Reader {
  const char* name;
  std::function<std::vector<Event>(const std::string&, Marking)> scan;
};

template <typename Blocks>
Reader ReaderOf(const char* name) {
  return {name, [](const std::string& text, Marking marking) { return Scan(Blocks{}, text, marking); }};
}

std::vector<Reader> Readers() {
  std::vector<Reader> readers{ReaderOf<line_scan::ByteByByte>("byte by byte")};
#if defined(KORVANE_SSE2_BLOCKS)
  if (line_scan::ProcessorHasSse2()) readers.push_back(ReaderOf<line_scan::Sse2Blocks>("SSE2"));
#endif
#if defined(KORVANE_AVX2_BLOCKS)
  if (line_scan::ProcessorHasAvx2()) {
    readers.push_back({"AVX2", [](const std::string& text, Marking marking) {
                         std::vector<Event> events;
                         auto scan = [&](auto blocks) { events = Scan(blocks, text, marking); };
                         line_scan::RunWithAvx2(scan);
                         return events;
                       }});
  }
#endif
  return readers;
}

// Checks that the events of a scan cover the lines of `text` in order, each
// once, as a plain search finds them and as `marking` asks.
void ExpectLines(const std::string& text, const std::vector<Event>& events, Marking marking, const std::string& where) {
  size_t begin = 0;
  bool last = false;  // The text after the last line feed was visited.
  for (const Event& event : events) {
    ASSERT_FALSE(last) << where << ": something after the last line";
    if (!event.passed) {
      const ScannedLine& got = event.line;
      const ScannedLine want = Expected(text, begin);
      ASSERT_EQ(got.begin, begin) << where;
      ASSERT_EQ(got.feed, want.feed) << where << " from " << begin;
      ASSERT_EQ(got.hasFeed, want.hasFeed) << where << " from " << begin;
      ASSERT_EQ(got.markers, want.markers) << where << " from " << begin;
      if (marking == Marking::kMarkedOnly && got.hasFeed) {
        ASSERT_NE(got.markers, 0u) << where << " from " << begin;
      }
      last = !got.hasFeed;
      begin = got.feed + 1;
      continue;
    }
    ASSERT_NE(marking, Marking::kEveryLine) << where;
    ASSERT_EQ(event.passedBegin, begin) << where;
    ASSERT_GT(event.count, 0u) << where;
    for (uint64_t i = 0; i < event.count; ++i) {
      const ScannedLine want = Expected(text, begin);
      ASSERT_TRUE(want.hasFeed) << where << " passed from " << begin;
      ASSERT_EQ(want.markers, 0u) << where << " passed from " << begin;
      if (marking == Marking::kCrLfRuns) {
        ASSERT_TRUE(want.feed > want.begin && text[want.feed - 1] == '\r') << where;
      }
      begin = want.feed + 1;
    }
    ASSERT_EQ(event.passedEnd, begin) << where << ": the run ends elsewhere than its last line feed";
  }
  ASSERT_TRUE(last) << where << ": the text after the last line feed was not visited";
  ASSERT_EQ(begin, text.size() + 1) << where;
}

// Returns whether any run of lines was taken whole, so that tests can tell
// they reach that way.
bool ExpectSameLines(const std::string& text) {
  static const std::vector<Reader> readers = Readers();
  bool runs = false;
  for (const Reader& reader : readers) {
    for (const Marking marking : kMarkings) {
      const std::vector<Event> events = reader.scan(text, marking);
      const std::string where = std::string(reader.name) + ", " + NameOf(marking) + ": " + testing::PrintToString(text);
      ExpectLines(text, events, marking, where);
      for (const Event& event : events) runs = runs || (event.passed && event.count > 1);
    }
  }
  return runs;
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
  // Few letters, so that markers, their look-alikes and line feeds are
  // dense; and mostly plain lines, ending in CR LF or not, so that blocks
  // of plain lines are passed whole, around a rare marker or bare CR.
  const std::vector<std::vector<std::string>> mixes = {
      {"Robot-Key", "Pid-Version", "Checksum", "R", "P", "C", "y", "n", "m", "x", "\n", "\r\n", "=1"},
      {"x=1\r\n", "x=1\r\n", "x=1\r\n", "x=1\r\n", "x=1\r\n", "x=1\r\n", "x=1\r\n", "ab", "\n", "\r", "Checksum"},
  };
  std::mt19937 random(4721);
  bool runs = false;
  for (const std::vector<std::string>& tokens : mixes) {
    for (int round = 0; round < 400; ++round) {
      std::string text;
      const int count = static_cast<int>(random() % 400);
      for (int i = 0; i < count; ++i) text += tokens[random() % tokens.size()];
      runs = ExpectSameLines(text) || runs;
    }
  }
  // Only a block reader passes runs of lines.
  if (Readers().size() > 1) {
    EXPECT_TRUE(runs) << "no run of lines was passed whole";
  }
}

}  // namespace
