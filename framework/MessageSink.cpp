/*
 * Routes every message to an installed sink or else the system's way, and keeps one process-wide
 * flag that is set once a message is lost and never cleared here.
 */
#include <atomic>
#include <utility>

#include "framework/MessageBox.h"

namespace {

std::atomic<bool> messageLost{false};

MessageSink& CurrentSink() {
  static MessageSink sink;
  return sink;
}

}  // namespace

void AfxMessageBox(const std::string& text) {
  const MessageSink& sink = CurrentSink();
  if (sink) {
    sink(text);
  } else {
    SystemMessageBox(text);
  }
}

MessageSink SetMessageSink(MessageSink sink) {
  return std::exchange(CurrentSink(), std::move(sink));
}

bool EveryMessageShown() { return !messageLost.load(); }

void NoteMessageLost() { messageLost.store(true); }
