#pragma once
// Reading the command-line text: a request for the usage or the version, or
// a conversion's "INDIR|OUTDIR|CODE", split and checked.

#include <cstdint>
#include <string>

#include "system/CodePage.h"

struct CommandLineFields {
  std::string inputDirectory;   // Trimmed of white space at both ends.
  std::string outputDirectory;  // Trimmed of white space at both ends.
  std::string codeText;         // Everything after the second "|", untrimmed.
};

// Splits `text` at its first two "|", after dropping one leading double
// quote. Returns false when it holds fewer than two "|", or when either
// folder field is empty once trimmed. `text` is read a character at a time
// by `isLead`: the second byte of a character of two bytes (0x7C in "ポ",
// code page 932) is never taken for a "|".
bool SplitCommandLine(const std::string& text, CommandLineFields& fields, LeadByteRule isLead = IsLeadByte);

// Whether `codeText`, read like atoi (leading white space, a sign, digits up
// to the first non-digit), is the access code. A number outside the signed
// 32-bit range is refused like any wrong code.
bool IsAccessCode(const std::string& codeText);

// What a command-line text asks for.
enum class Request { Convert, ShowUsage, ShowVersion };

// The usage when `text` is "--help", "-h" or "/?" (the Windows way to ask),
// the version when it is "--version", each with any white space around it;
// any other text is a conversion's, read as it always was, so no command line
// that converted before changes its meaning.
Request RequestOf(const std::string& text);

// The systems whose usage differs: where messages go, where the manual is.
enum class UsageSystem { Linux, Windows };

// The usage on `system`: the command-line forms, what the program does,
// where its messages go and what their prefixes mean, the exit status, the
// options, and where the manual is (man korvane, or korvane.html beside
// korvane.exe).
std::string UsageText(UsageSystem system);

// The usage of the system this build is for.
std::string UsageText();

// "korvane VERSION", the version set in project() of the build.
std::string VersionText();
