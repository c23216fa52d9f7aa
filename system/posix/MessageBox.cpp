#include <unistd.h>

#include "framework/MessageBox.h"
#include "system/posix/WriteAll.h"

namespace {

// Writes `text` and a line feed with one write() where the system takes it
// whole, so a line is never interleaved with another process's output.
// Returns whether every byte was written.
bool WriteLine(int fd, const std::string& text) {
  const std::string line = text + "\n";
  return WriteAll(fd, line.data(), line.size());
}

}  // namespace

// A line that cannot be written is noted: the exit status tells of it.
void SystemMessageBox(const std::string& text) {
  if (!WriteLine(STDERR_FILENO, text)) NoteMessageLost();
}

bool ShowInformation(const std::string& text) { return WriteLine(STDOUT_FILENO, text); }

// Every message is a line on standard error already.
void ShowMessagesOnConsole() {}
