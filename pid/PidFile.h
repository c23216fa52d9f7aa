#pragma once
// The PID document: the robot key, the version the file names, the file's
// other lines, and where its version and checksum lines stood among them.
//
// A document is read twice. Reading it (Read) goes through the text once
// and finds the version and the positions; writing it (Write) goes through
// the text again and writes the converted lines as they come. Neither holds
// more than one block of the text, so a file of any size, with lines of any
// length, is converted in the same small memory.

#include <cstddef>
#include <cstdint>
#include <string>

#include "streams/Error.h"
#include "streams/Streams.h"
#include "pid/LineList.h"
#include "pid/LineReader.h"
#include "system/CodePage.h"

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
  // failing stream ends the reading too (the caller checks in.bad()). `in`
  // holds the document's lines: it must stay open until Write.
  TextInput& Read(TextInput& in) override;

  // Writes the document in version "1.1", reading its text again: leading
  // lines, robot-key line, version line, body lines, checksum line, trailing
  // lines. Raises "don't know how to convert" for a version other than "1.0"
  // or "1.1", after the leading lines were written. A text that does not
  // read as it did the first time, or has changed since it was opened, makes
  // the input fail (the caller checks in.bad() and drops the output).
  TextOutput& Write(TextOutput& out) override;

  std::string robotKey;
  std::string version = "1.0";
  LineList lines;
  uint64_t versionPos = 0;   // Lines stored before the last version line.
  uint64_t checksumPos = 0;  // Lines stored before the last checksum line.
  // The size of the blocks the text is read in; tests make it small to put
  // block edges anywhere in a text.
  size_t blockSize = LineReader::kBlockSize;

 private:
  // Takes one line into the counts and positions. Returns false for a
  // version line that does not parse.
  bool Take(const PidLine& line);
  // Settles the positions once the whole text of `length` bytes was read.
  void Settle(uint64_t length);
  // Whether `other` read the same as this document.
  bool ReadsLike(const PidFile& other) const;
};

// The robot key for `path`, as PidFile's constructor derives it: the file's
// name up to its first ".pid" in any letter case, both found a character at
// a time by `isLead` (the name of "C:\in\表1.pid" is "表1", though the second
// byte of 表 is 0x5C in code page 932).
std::string RobotKeyFromPath(const std::string& path, LeadByteRule isLead = IsLeadByte);
