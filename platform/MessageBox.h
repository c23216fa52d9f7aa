#pragma once
// Stand-in for the platform's modal message box: every message is one line on
// standard error, written at the moment it is shown.

#include <functional>
#include <string>

// Receives every message the program shows, without its line feed.
using MessageSink = std::function<void(const std::string& text)>;

// Shows `text` through the installed sink; by default one write of the text
// and a line feed to standard error.
void AfxMessageBox(const std::string& text);

// Installs `sink` (an empty sink restores standard error) and returns the
// sink that was installed before, so tests can collect messages.
MessageSink SetMessageSink(MessageSink sink);
