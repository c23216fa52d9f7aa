// Construction and reading of a PID document.
#include <algorithm>
#include <cstring>

#include "pid/PidFile.h"

namespace {

constexpr std::string_view kRobotKeyMarker = "Robot-Key";
constexpr std::string_view kVersionMarker = "Pid-Version";
constexpr std::string_view kChecksumMarker = "Checksum";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Tells whether a line contains a marker, for lines taken in text order.
// Each search runs ahead to the next occurrence in the whole text, so the
// text is searched once per marker in all, not once per line.
class MarkerFinder {
 public:
  MarkerFinder(const std::string& text, std::string_view marker) : text_(text), marker_(marker) {}

  bool InLine(size_t begin, size_t end) {
    if (!searched_ || next_ < begin) {
      next_ = Find(begin);
      searched_ = true;
    }
    return next_ + marker_.size() <= end;
  }

 private:
  size_t Find(size_t from) const {
    const void* hit = ::memmem(text_.data() + from, text_.size() - from, marker_.data(), marker_.size());
    return hit == nullptr ? text_.size() : static_cast<size_t>(static_cast<const char*>(hit) - text_.data());
  }

  const std::string& text_;
  std::string_view marker_;
  size_t next_ = 0;
  bool searched_ = false;
};

}  // namespace

std::string RobotKeyFromPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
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
  std::string text;
  in.ReadRest(text);
  lines.Adopt(std::move(text));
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
void PidFile::StoreLines(const std::string& text) {
  MarkerFinder robotKeyLine(text, kRobotKeyMarker);
  MarkerFinder versionLine(text, kVersionMarker);
  MarkerFinder checksumLine(text, kChecksumMarker);
  size_t begin = 0;
  for (;;) {
    const void* feed = std::memchr(text.data() + begin, '\n', text.size() - begin);
    const size_t lineEnd = feed == nullptr ? text.size() : static_cast<size_t>(static_cast<const char*>(feed) - text.data());
    size_t end = lineEnd;
    if (feed != nullptr && end > begin && text[end - 1] == '\r') --end;
    if (robotKeyLine.InLine(begin, end)) {
      // The key always comes from the file name; the file's own is dropped.
    } else if (versionLine.InLine(begin, end)) {
      if (!ParseVersionLine(std::string_view(text.data() + begin, end - begin), version)) {
        Raise(Error(Error::SyntaxError, "unknown Pid-Version"));
      }
      versionPos = lines.Count();
    } else if (checksumLine.InLine(begin, end)) {
      checksumPos = lines.Count();
    } else {
      lines.Add(begin, end - begin);
    }
    if (feed == nullptr) return;
    begin = lineEnd + 1;
  }
}
