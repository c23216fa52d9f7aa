#pragma once
// The PID document: the robot key, the version the file names, the file's
// other lines, and where its version and checksum lines stood among them.

#include <cstddef>
#include <string>

#include "io/Error.h"
#include "io/Streams.h"
#include "pid/LineList.h"

class PidFile : public A_Input, public A_Output {
 public:
  // Derives the robot key from `path`: the text after its last path separator, up to the
  // first ".pid" in any letter case. A bare key comes back unchanged.
  explicit PidFile(const std::string& path);
  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;
  ~PidFile() = default;

  // Reads the whole text of `in`, once, into a freshly constructed document.
  // Raises "unknown Pid-Version" for a version line that does not parse; a
  // failing stream ends the reading too (the caller checks in.bad()).
  TextInput& Read(TextInput& in) override;

  // Writes the document in version "1.1": leading lines, robot-key line,
  // version line, body lines, checksum line, trailing lines. Raises "don't
  // know how to convert" for a version other than "1.0" or "1.1", after the
  // leading lines were written.
  TextOutput& Write(TextOutput& out) override;

  // Writes the robot-key line, the version line, the body lines and the
  // checksum line. Always returns true.
  bool WriteVersion11(TextOutput& out);

  // Writes "Pid-Version: 1.1" and the body lines, each with a line break: the
  // text that a version "1.0" document is converted through.
  bool WriteIntermediate(TextOutput& out);

  std::string robotKey;
  std::string version = "1.0";
  LineList lines;
  size_t versionPos = 0;   // Lines stored before the last version line.
  size_t checksumPos = 0;  // Lines stored before the last checksum line.

 private:
  void StoreLines(std::string_view text);
  void ConvertVersion10(TextOutput& out);
  void WriteRange(TextOutput& out, size_t first, size_t last);
};

// The robot key for `path`, as PidFile's constructor derives it.
std::string RobotKeyFromPath(const std::string& path);

// Takes the version word of `line` the way the pattern "Pid-Version: %s" is
// scanned: "Pid-Version:" at the very start, any white space, then a word
// of anything but white space. Returns false when no word is obtained.
bool ParseVersionLine(std::string_view line, std::string& version);
