// Construction and reading of a PID document.
#include <algorithm>

#include "pid/LineScan.h"
#include "pid/PidFile.h"
#include "platform/Ascii.h"
#include "platform/Path.h"

std::string RobotKeyFromPath(const std::string& path) {
  const std::string name = path.substr(NameStart(path));
  static const std::string kExtension = ".pid";
  const auto end = std::search(name.begin(), name.end(), kExtension.begin(), kExtension.end(),
                               [](char a, char b) { return LowerAscii(a) == b; });
  return std::string(name.begin(), end);
}

bool ParseVersionLine(std::string_view line, std::string& version) {
  constexpr std::string_view kPrefix = "Pid-Version:";
  if (line.substr(0, kPrefix.size()) != kPrefix) return false;
  size_t begin = kPrefix.size();
  while (begin < line.size() && IsSpace(line[begin])) ++begin;
  size_t end = begin;
  while (end < line.size() && !IsSpace(line[end])) ++end;
  if (end == begin) return false;
  version.assign(line.data() + begin, end - begin);
  return true;
}

PidFile::PidFile(const std::string& path) : robotKey(RobotKeyFromPath(path)) {}

TextInput& PidFile::Read(TextInput& in) {
  // The line feeds are counted as the text arrives, while it is in the cache.
  std::string text;
  size_t lineFeeds = 0;
  in.ReadRest(text, [&](std::string_view piece) { lineFeeds += CountLineFeeds(piece); });
  lines.Adopt(std::move(text), lineFeeds);
  StoreLines(lines.Text());
  if (checksumPos == 0) checksumPos = lines.Count();
  // A checksum line before the version line would make the ranges overlap
  // and write lines twice; the body then runs to the end instead.
  if (checksumPos < versionPos) checksumPos = lines.Count();
  return in;
}

// Splits `text` into lines as a text-mode stream delivers them (a line feed
// ends a line, a carriage return right before it is dropped, the text after
// the last line feed is a line too, even when empty) and classifies each.
void PidFile::StoreLines(std::string_view text) {
  const auto store = [&](const ScannedLine& line) {
    size_t end = line.feed;
    if (line.hasFeed && end > line.begin && text[end - 1] == '\r') --end;
    if (line.markers & kRobotKeyMarker) {
      // The key always comes from the file name; the file's own is dropped.
    } else if (line.markers & kVersionMarker) {
      if (!ParseVersionLine(std::string_view(text.data() + line.begin, end - line.begin), version)) {
        Raise(Error(Error::SyntaxError, "unknown Pid-Version"));
      }
      versionPos = lines.Count();
    } else if (line.markers & kChecksumMarker) {
      checksumPos = lines.Count();
    } else {
      lines.Add(line.begin, end - line.begin);
    }
  };
  WithFastestBlocks([&](auto blocks) { ScanLines(blocks, text, store); });
}
