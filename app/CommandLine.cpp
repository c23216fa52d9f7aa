#include "app/CommandLine.h"

#include "platform/Ascii.h"

namespace {

constexpr int64_t kAccessCode = 4721;

// The same text on Linux and on Windows (double quotes work in both shells)
// but for its last line: where this system's manual is, which the build that
// installs the manual names in KORVANE_MANUAL.
constexpr char kUsage[] =
    "Usage: korvane \"INDIR|OUTDIR|CODE\"\n"
    "       korvane --help | -h | --version\n"
    "\n"
    "Converts every .pid file of the directory INDIR to PID version 1.1 and\n"
    "writes it under the same name into the directory OUTDIR, which may be INDIR\n"
    "itself. CODE is the access code. Each problem is reported in one message.\n"
    "\n"
    "  --help, -h, /?   show this text\n"
    "  --version        show the version\n"
    "\n"
    "The manual tells the rest: " KORVANE_MANUAL;

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool SplitCommandLine(const std::string& text, CommandLineFields& fields) {
  const size_t start = !text.empty() && text[0] == '"' ? 1 : 0;
  const size_t first = text.find('|', start);
  if (first == std::string::npos) return false;
  const size_t second = text.find('|', first + 1);
  if (second == std::string::npos) return false;
  fields.inputDirectory = Trim(text.substr(start, first - start));
  fields.outputDirectory = Trim(text.substr(first + 1, second - first - 1));
  fields.codeText = text.substr(second + 1);
  // An empty folder field would put every path in the root folder (Linux
  // "/", Windows the drive's root): a forgotten field, never a choice.
  return !fields.inputDirectory.empty() && !fields.outputDirectory.empty();
}

bool IsAccessCode(const std::string& codeText) {
  size_t i = 0;
  while (i < codeText.size() && IsSpace(codeText[i])) ++i;
  bool negative = false;
  if (i < codeText.size() && (codeText[i] == '+' || codeText[i] == '-')) negative = codeText[i++] == '-';
  // Accumulated with a bound, so that leading zeros are harmless and a huge
  // number stops growing as soon as it leaves the 32-bit range.
  int64_t magnitude = 0;
  for (; i < codeText.size() && codeText[i] >= '0' && codeText[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (codeText[i] - '0');
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return false;
  return value == kAccessCode;
}

Request RequestOf(const std::string& text) {
  // cmd leaves the blank before a redirection ("--help 2> help.txt") on the
  // command line, so white space around the word does not count.
  const std::string word = Trim(text);
  if (word == "--help" || word == "-h" || word == "/?") return Request::ShowUsage;
  if (word == "--version") return Request::ShowVersion;
  return Request::Convert;
}

std::string UsageText() { return kUsage; }

std::string VersionText() { return std::string("korvane ") + KORVANE_VERSION; }
