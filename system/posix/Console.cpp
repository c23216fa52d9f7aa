/*
 * Linux console output: lines go to standard output or error, no command line is typed beyond the
 * arguments, and no boxes are shown.
 */
#include "system/Console.h"

#include <sys/stat.h>
#include <unistd.h>

#include "system/posix/WriteAll.h"

// Only the arguments reach a process here.
std::optional<std::string> TypedCommandLine() { return std::nullopt; }

bool WriteLines(StandardStream stream, const std::string& text) {
  const std::string lines = text + "\n";
  return WriteAll(stream == StandardStream::kError ? STDERR_FILENO : STDOUT_FILENO, lines.data(), lines.size()) == 0;
}

// Only a regular file or a pipe counts as redirected; a terminal, a socket or a failed fstat does
// not.
bool StandardErrorRedirected() {
  struct stat facts {};
  return ::fstat(STDERR_FILENO, &facts) == 0 && (S_ISREG(facts.st_mode) || S_ISFIFO(facts.st_mode));
}

bool SystemHasBoxes() { return false; }

void ShowBox(const std::string&, BoxKind) {}
