// Writing a PID document in version "1.1", with its checksum, and the
// conversion of version "1.0" documents.
#include <string_view>

#include "pid/Checksum.h"
#include "pid/PidFile.h"

namespace {

constexpr std::string_view kVersionLine = "Pid-Version: 1.1";
constexpr uint32_t kLineBreakSum = 13 + 10;

}  // namespace

// The text is read a second time and each stored line is written as it
// comes: the leading lines, then the robot-key and version lines, the body
// lines, the checksum line and the trailing lines.
//
// The checksum covers the written text from the version line to the line
// break of the last body line, less that last break: it is summed from the
// output as it goes out.
//
// A version "1.0" document is written as if through its intermediate text
// (the version line "Pid-Version: 1.1" and the body lines, each with a line
// break) read back into a second document: that document is of version
// "1.1", with the same body lines and one more, empty one, since the
// intermediate text ends with a line break. So its body gains that empty
// line here.
//
// The second reading is counted like the first, and the two must agree, as
// must the file's state with the one it had when it was opened; otherwise
// the input fails and what was written is no output. So no output is ever
// made of two versions of a file.
TextOutput& PidFile::Write(TextOutput& out) {
  TextInput& in = *lines.Text();
  in.Rewind();
  PidFile again(robotKey);
  again.lines.Attach(in);
  const uint64_t count = lines.Count();
  uint32_t contentSum = 0;
  // The output sums into contentSum only while it lives, however Write ends.
  struct TapEnd {
    TextOutput& out;
    ~TapEnd() { out.Untap(); }
  } tapEnd{out};
  bool checksumWritten = false;
  bool readsAlike = true;

  const auto writeHeader = [&] {
    if (version != "1.0" && version != "1.1") Raise(Error(Error::SyntaxError, "don't know how to convert"));
    out.Write("Robot-Key: ");
    out.Write(robotKey);
    out.WriteLineBreak();
    out.StartTap([&](std::string_view bytes) { contentSum += static_cast<uint32_t>(ByteSum(bytes)); });
    out.WriteLine(kVersionLine);
  };
  const auto writeChecksum = [&] {
    if (version == "1.0") out.WriteLineBreak();
    out.Untap();
    out.Write("Checksum: ");
    out.WriteInt(Checksum(static_cast<int32_t>(contentSum - kLineBreakSum), ByteSum(robotKey)));
    checksumWritten = true;
  };

  // Consecutive stored lines that stand in the input just as they are
  // written, each with CR LF, go out in one piece, straight from the buffer.
  const char* runBegin = nullptr;
  const char* runEnd = nullptr;
  const auto writeRun = [&] {
    if (runEnd != runBegin) out.Write(std::string_view(runBegin, static_cast<size_t>(runEnd - runBegin)));
    runBegin = runEnd = nullptr;
  };

  if (versionPos == 0) writeHeader();
  LineReader reader(in, blockSize);
  reader.ForEach(
      [&](const PidLine& line) {
        const uint64_t index = again.lines.Count();
        if (line.kind != LineKind::kParameter) {
          if (!again.Take(line)) readsAlike = false;
          return;
        }
        again.lines.Add();
        // Past the lines the first reading found, the text has changed, and
        // nothing of it is written.
        if (index >= count) return;
        if (line.crLf && index < checksumPos) {
          if (line.text.data() != runEnd) {
            writeRun();
            runBegin = line.text.data();
          }
          runEnd = line.text.data() + line.text.size() + 2;
          if (index + 1 == versionPos) {
            writeRun();
            writeHeader();
          }
          return;
        }
        writeRun();
        const bool trailing = index >= checksumPos;
        if (trailing) {
          if (!checksumWritten) writeChecksum();
          out.WriteLineBreak();
        }
        if (line.whole) {
          out.Write(line.text);
        } else {
          reader.Pieces([&](std::string_view piece) { out.Write(piece); }, [&](uint64_t zeros) { out.WriteZeros(zeros); });
        }
        if (!trailing) out.WriteLineBreak();
        if (index + 1 == versionPos) writeHeader();
      },
      writeRun,
      [&](std::string_view lines, uint64_t n) {
        // Whole runs of leading or of body lines only, so that the header
        // comes after the last leading line and nothing is written past the
        // lines the first reading found.
        const uint64_t index = again.lines.Count();
        const uint64_t limit = index < versionPos ? versionPos : checksumPos;
        if (index + n > limit || index + n > count) return false;
        if (lines.data() != runEnd) {
          writeRun();
          runBegin = lines.data();
        }
        runEnd = lines.data() + lines.size();
        again.lines.SetCount(index + n);
        if (index + n == versionPos) {
          writeRun();
          writeHeader();
        }
        return true;
      });
  if (in.bad()) return out;
  again.Settle(reader.Length());
  if (!readsAlike || !ReadsLike(again) || !in.Unchanged()) {
    in.Fail();
    return out;
  }
  // Every leading line came, so the header is written.
  if (!checksumWritten) writeChecksum();
  return out;
}
