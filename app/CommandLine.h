#pragma once
// Splitting and checking the command-line text "INDIR|OUTDIR|CODE".

#include <cstdint>
#include <string>

struct CommandLineFields {
  std::string inputDirectory;   // Trimmed of white space at both ends.
  std::string outputDirectory;  // Trimmed of white space at both ends.
  std::string codeText;         // Everything after the second "|", untrimmed.
};

// Splits `text` at its first two "|", after dropping one leading double
// quote. Returns false when it holds fewer than two "|".
bool SplitCommandLine(const std::string& text, CommandLineFields& fields);

// Whether `codeText`, read like atoi (leading white space, a sign, digits up
// to the first non-digit), is the access code. A number outside the signed
// 32-bit range is refused like any wrong code.
bool IsAccessCode(const std::string& codeText);
