// Where a message and an answer go: a line on standard error or standard
// output, or a box.
#include <atomic>

#include "framework/MessageBox.h"
#include "system/Console.h"

namespace {

// Set once, before any thread that shows messages starts.
std::atomic<bool> onConsole{false};

// Whether messages and answers are lines: in the console companion, and
// always where the system has no boxes.
bool OnConsole() { return onConsole || !SystemHasBoxes(); }

}  // namespace

void ShowMessagesOnConsole() { onConsole = true; }

// A line on standard error where it leads to a file or a pipe (or always,
// on the console), or else a modal box that waits for the user: a scripted
// run never hangs on a box nobody sees. A line that cannot be written is
// noted: the exit status tells of it.
void SystemMessageBox(const std::string& text) {
  if (OnConsole() || StandardErrorRedirected()) {
    if (!WriteLines(StandardStream::kError, text)) NoteMessageLost();
    return;
  }
  ShowBox(text, BoxKind::kWarning);
}

// On the console the answer is a line on standard output; elsewhere it is
// shown where messages are (with "2> help.txt" in that file, else in a
// box).
bool ShowInformation(const std::string& text) {
  if (OnConsole()) return WriteLines(StandardStream::kOutput, text);
  if (!StandardErrorRedirected()) {
    ShowBox(text, BoxKind::kInformation);
  } else if (!WriteLines(StandardStream::kError, text)) {
    NoteMessageLost();
  }
  return true;
}
