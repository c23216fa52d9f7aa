// Writing a PID document in version "1.1", with its checksum, and the
// conversion of version "1.0" documents.
#include <string_view>

#include "pid/Checksum.h"
#include "pid/PidFile.h"

namespace {

constexpr std::string_view kVersionLine = "Pid-Version: 1.1";
constexpr uint32_t kLineBreakSum = 13 + 10;

}  // namespace

TextOutput& PidFile::Write(TextOutput& out) {
  const size_t count = lines.Count();
  WriteRange(out, 0, versionPos);
  if (version == "1.0") {
    ConvertVersion10(out);
  } else if (version == "1.1") {
    WriteVersion11(out);
  } else {
    Raise(Error(Error::SyntaxError, "don't know how to convert"));
  }
  for (size_t i = checksumPos; i < count; ++i) {
    out.WriteLineBreak();
    out.Write(lines[i]);
  }
  return out;
}

bool PidFile::WriteVersion11(TextOutput& out) {
  out.Write("Robot-Key: ");
  out.Write(robotKey);
  out.WriteLineBreak();
  out.Write(kVersionLine);
  out.WriteLineBreak();
  WriteRange(out, versionPos, checksumPos);
  // The byte sum of the version line and the body lines with their CR LF line
  // breaks; body lines lie back to back in memory, so one pass sums them all.
  const size_t bodyCount = checksumPos > versionPos ? checksumPos - versionPos : 0;
  const uint32_t contentSum = static_cast<uint32_t>(ByteSum(kVersionLine)) +
                              static_cast<uint32_t>(ByteSum(lines.Joined(versionPos, checksumPos))) +
                              kLineBreakSum * static_cast<uint32_t>(bodyCount);
  out.Write("Checksum: ");
  out.WriteInt(Checksum(static_cast<int32_t>(contentSum), ByteSum(robotKey)));
  return true;
}

bool PidFile::WriteIntermediate(TextOutput& out) {
  out.Write(kVersionLine);
  out.WriteLineBreak();
  WriteRange(out, versionPos, checksumPos);
  return true;
}

// The intermediate text is kept in memory and read back into a second
// document, whose version is then "1.1"; it gains one empty last line,
// because the intermediate text ends with a line break.
void PidFile::ConvertVersion10(TextOutput& out) {
  MemoryTextOutput intermediate;
  const size_t bodyCount = checksumPos > versionPos ? checksumPos - versionPos : 0;
  intermediate.Reserve(kVersionLine.size() + 2 + lines.Joined(versionPos, checksumPos).size() + 2 * bodyCount);
  WriteIntermediate(intermediate);
  PidFile second(robotKey);
  MemoryTextInput in(intermediate.Take());
  in >> second;
  out << second;
}

// Writes lines [first, last), each followed by a line break.
void PidFile::WriteRange(TextOutput& out, size_t first, size_t last) {
  if (last > first) out.WriteLines(last - first, [&](size_t i) { return lines[first + i]; });
}
