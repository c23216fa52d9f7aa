// Construction and reading of a PID document.
#include <algorithm>

#include "pid/PidFile.h"
#include "system/Ascii.h"
#include "system/Path.h"

std::string RobotKeyFromPath(const std::string& path, LeadByteRule isLead) {
  const std::string name = path.substr(NameStart(path, isLead));
  static const std::string_view kExtension = ".pid";
  size_t at = 0;
  for (; at < name.size(); at = NextCharacter(name, at, isLead)) {
    if (name.size() - at >= kExtension.size() &&
        std::equal(kExtension.begin(), kExtension.end(), name.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char b, char a) { return LowerAscii(a) == b; })) {
      break;
    }
  }
  return name.substr(0, at);
}

PidFile::PidFile(const std::string& path) : robotKey(RobotKeyFromPath(path)) {}

TextInput& PidFile::Read(TextInput& in) {
  lines.Attach(in);
  LineReader reader(in, blockSize);
  // Only the marker lines matter here; the others are counted.
  reader.ForEachMarked([&](const PidLine& line) {
    lines.SetCount(reader.PlainLines());
    if (!Take(line)) Raise(Error(Error::SyntaxError, "unknown Pid-Version"));
  });
  lines.SetCount(reader.PlainLines());
  Settle(reader.Length());
  return in;
}

bool PidFile::Take(const PidLine& line) {
  switch (line.kind) {
    case LineKind::kRobotKey:
      // The key always comes from the file name; the file's own is dropped.
      return true;
    case LineKind::kVersion:
      if (!line.parsed) return false;
      version.assign(line.version.data(), line.version.size());
      versionPos = lines.Count();
      return true;
    case LineKind::kChecksum:
      checksumPos = lines.Count();
      return true;
    case LineKind::kParameter:
      lines.Add();
      return true;
  }
  return true;
}

void PidFile::Settle(uint64_t length) {
  lines.SetLength(length);
  if (checksumPos == 0) checksumPos = lines.Count();
  // A checksum line before the version line would make the ranges overlap
  // and write lines twice; the body then runs to the end instead.
  if (checksumPos < versionPos) checksumPos = lines.Count();
}

bool PidFile::ReadsLike(const PidFile& other) const {
  return version == other.version && versionPos == other.versionPos && checksumPos == other.checksumPos &&
         lines.Count() == other.lines.Count() && lines.Length() == other.lines.Length();
}
