#pragma once
// The process's own side of the user's console: the command line as typed,
// standard error and standard output, and the system's modal box. Single
// acts and facts; where a message goes is decided above
// (framework/MessageBox.h).

#include <optional>
#include <string>

// The process's command line as the user typed it, program name, quotes
// and all, where the system keeps one (Windows: read in UTF-16 and
// converted to the ANSI code page with no look-alike for a character the
// code page lacks, so that "Łodz" never becomes "Lodz"); nothing where the
// system keeps only the arguments (Linux).
std::optional<std::string> TypedCommandLine();

// The process's standard output or standard error.
enum class StandardStream { kOutput, kError };

// Writes `text` to `stream` as lines, followed by a line end (Linux: LF;
// Windows: each line ending in CR LF). A file or a pipe gets the bytes in
// one write where the system takes them whole, so that lines of processes
// sharing a log never mix; a Windows console gets them as wide characters
// converted from the ANSI code page, so that names show as typed whatever
// code page the console uses. False when the text could not all be written
// (no such stream, closed, full).
[[nodiscard]] bool WriteLines(StandardStream stream, const std::string& text);

// Whether standard error leads to a file or a pipe (a batch file's
// "2> log.txt", a script's pipe), where a script reads what is written.
bool StandardErrorRedirected();

// Whether the system has modal message boxes (Windows); false where every
// message can only be a line (Linux).
bool SystemHasBoxes();

// What a box shows itself as.
enum class BoxKind { kWarning, kInformation };

// Shows `text` in a modal box titled "Korvane" that waits until the user
// dismisses it. Nothing where the system has no boxes (SystemHasBoxes).
void ShowBox(const std::string& text, BoxKind kind);
