#include "app/CommandLine.h"

#include "system/Ascii.h"

namespace {

constexpr int64_t kAccessCode = 4721;

// The usage, the same on both systems (double quotes work in both shells)
// but where messages go and where the manual is. Every line fits a terminal
// of 80 columns.
constexpr char kUsageForm[] =
    "Usage: korvane \"INDIR|OUTDIR|CODE\"\n"
    "       korvane --help | -h | /? | --version\n"
    "\n"
    "Converts every .pid file of the directory INDIR to PID version 1.1 and\n"
    "writes it under the same name into the directory OUTDIR, which may be INDIR\n"
    "itself. Neither may be left empty, and OUTDIR must exist. CODE is the\n"
    "access code.\n"
    "\n";

constexpr char kLinuxMessages[] =
    "Each problem is reported as one line on standard error, and the run goes on\n"
    "with the next file. A message that begins with \"Korvanex:\" tells of a file\n"
    "or directory that could not be opened, read or written; one that begins\n"
    "with \"Korvane:\" tells of the command line or of a file's contents. The exit\n"
    "status is 0 for every run that finishes, whatever its problems: a run was\n"
    "clean when it wrote nothing to standard error. It is 1 where a message\n"
    "could not be written there (a full disk under a log). A run stopped by\n"
    "Ctrl+C (SIGINT), SIGTERM or SIGHUP ends by that signal, as any program it\n"
    "stops (status 130 in the shell for Ctrl+C).\n";

// korvane.exe shows its messages in boxes unless standard error goes to a
// file or a pipe; its console companion korvane.com, which cmd runs for
// "korvane", always writes them as lines.
constexpr char kWindowsMessages[] =
    "Each problem is reported as one message, and the run goes on with the next\n"
    "file. korvane.com, which cmd runs for \"korvane\", writes each as one line\n"
    "on standard error; korvane.exe shows each in a box, or writes it as one\n"
    "line on standard error when that goes to a file or a pipe. A message that\n"
    "begins with \"Korvanex:\" tells of a file or folder that could not be\n"
    "opened, read or written; one that begins with \"Korvane:\" tells of the\n"
    "command line or of a file's contents. The exit code is 0 for every run\n"
    "that finishes, whatever its problems: a run was clean when it showed no\n"
    "message (in a batch file: when its log of standard error is empty). It is\n"
    "1 where a message could not be written (a full disk under the log). A run\n"
    "stopped by Ctrl+C ends with -1073741510, as any program Ctrl+C stops.\n";

constexpr char kOptions[] =
    "\n"
    "  --help, -h, /?   show this text\n"
    "  --version        show the version\n"
    "\n"
    "The manual tells the rest: ";

// The manual page as a new user finds it before installing: in the build
// folder the README's commands make, named from the source folder.
constexpr char kLinuxManual[] =
    "man korvane\n"
    "(before installing, from the source folder: man -l " KORVANE_MANUAL_PAGE ")";

constexpr char kWindowsManual[] = "korvane.html, beside korvane.exe";

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool SplitCommandLine(const std::string& text, CommandLineFields& fields, LeadByteRule isLead) {
  const size_t start = !text.empty() && text[0] == '"' ? 1 : 0;
  const size_t first = FindCharacter(text, '|', start, isLead);
  if (first == std::string::npos) return false;
  const size_t second = FindCharacter(text, '|', first + 1, isLead);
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

std::string UsageText(UsageSystem system) {
  const bool windows = system == UsageSystem::Windows;
  return std::string(kUsageForm) + (windows ? kWindowsMessages : kLinuxMessages) + kOptions +
         (windows ? kWindowsManual : kLinuxManual);
}

std::string UsageText() { return UsageText(KORVANE_WINDOWS_BUILD ? UsageSystem::Windows : UsageSystem::Linux); }

std::string VersionText() { return std::string("korvane ") + KORVANE_VERSION; }
