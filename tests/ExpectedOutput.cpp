/*
 * Builds converted files independently of the program: it splits text into lines, lays out the
 * version 1.1 format, and derives the checksum from sums of signed byte values.
 */
#include "ExpectedOutput.h"

#include <cstdint>

namespace {

uint32_t SignedByteSum(const std::string& bytes) {
  uint32_t sum = 0;
  // Each char is sign-extended, so a byte such as 0xC3 adds -61 and the sum wraps modulo 2^32.
  for (const char c : bytes) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return sum;
}

}  // namespace

Lines SplitTextLines(const std::string& text) {
  // Starting with one empty line means "" yields {""} and "a\r\nb\n" yields {"a","b",""}.
  Lines lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

std::string ExpectedOutput(const std::string& key, const Lines& leading, const Lines& body, const Lines& trailing) {
  std::string out;
  for (const std::string& line : leading) out += line + "\r\n";
  out += "Robot-Key: " + key + "\r\nPid-Version: 1.1\r\n";
  uint32_t content = SignedByteSum("Pid-Version: 1.1");
  for (const std::string& line : body) {
    out += line + "\r\n";
    content += SignedByteSum(line) + 23;
  }
  // The wrapped product can turn negative as int32_t, and C++ % keeps that sign, so the checksum
  // may be negative.
  const int32_t product = static_cast<int32_t>(content * SignedByteSum(key));
  out += "Checksum: " + std::to_string(product % 13131313);
  for (const std::string& line : trailing) out += "\r\n" + line;
  return out;
}

std::string ExpectedOutputOfPlainText(const std::string& key, const std::string& text) {
  Lines body = SplitTextLines(text);
  body.emplace_back();
  return ExpectedOutput(key, {}, body);
}
