#include <unistd.h>

#include <cerrno>

#include "platform/MessageBox.h"

// One write() per message, so a message is never interleaved with another
// process's output in the middle of its line.
void SystemMessageBox(const std::string& text) {
  const std::string line = text + "\n";
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // Nowhere left to report to.
    data += written;
    left -= static_cast<size_t>(written);
  }
}
