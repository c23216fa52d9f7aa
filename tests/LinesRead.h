#pragma once
// Reading an input the way a document reads it (pid/LineReader.h), for the
// tests of the inputs: the lines it hands on, beside the lines a plain split
// of the bytes gives.

#include <string>
#include <string_view>
#include <vector>

#include "pid/LineReader.h"
#include "streams/TextInput.h"

// The lines of `in` from its read position on, read through a LineReader,
// each with the carriage return of a CR LF line break kept, so that they
// tell every byte. (A line longer than a block comes without that carriage
// return; the tests that use this read none.)
inline std::vector<std::string> LinesRead(TextInput& in) {
  std::vector<std::string> lines;
  LineReader reader(in);
  reader.ForEach([&](const PidLine& line) {
    if (line.whole) {
      lines.emplace_back(line.text);
      if (line.crLf) lines.back() += '\r';
    } else {
      lines.emplace_back();
      reader.Pieces([&](std::string_view piece) { lines.back().append(piece.data(), piece.size()); });
    }
  });
  return lines;
}

// `bytes` split at its line feeds: the text after the last one is a line
// too, even when empty.
inline std::vector<std::string> SplitAtLineFeeds(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (const char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}
