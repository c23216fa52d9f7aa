#pragma once
// The platform's modal message box. On Linux every message is one line on
// standard error, written at the moment it is shown; on Windows it is a box
// that waits for the user, or a line on standard error when that goes to a
// file or a pipe, or (the console companion, ShowMessagesOnConsole) always a
// line on standard error.

#include <functional>
#include <string>

// Receives every message the program shows, without its line end.
using MessageSink = std::function<void(const std::string& text)>;

// Shows `text` through the installed sink, or else the system's way
// (SystemMessageBox).
void AfxMessageBox(const std::string& text);

// Installs `sink` (an empty sink restores the system's way) and returns the
// sink that was installed before, so tests can collect messages.
MessageSink SetMessageSink(MessageSink sink);

// Shows `text` the system's way, as described at the top; returns once it
// has been shown (on Windows: once the user has dismissed the box).
void SystemMessageBox(const std::string& text);

// Shows text the user asked for (usage, version). On Linux and in the
// Windows console companion: on standard output, in one write, followed by a
// line end. In korvane.exe: where messages go. False where it went to
// standard output and could not all be written there (closed, or full).
[[nodiscard]] bool ShowInformation(const std::string& text);

// Whether every message and answer shown so far reached where it went:
// false once one could not be written to standard error or standard
// output (a full disk under a batch file's log, a closed pipe), where
// nothing else can tell of it.
[[nodiscard]] bool EveryMessageShown();

// Notes that a message or an answer could not be written where it goes
// (EveryMessageShown); for the system's ways of showing them.
void NoteMessageLost();

// Makes every later message and text the user asked for go to the console
// or wherever standard error and standard output lead, never into a box: the
// Windows console companion calls it first. Linux always does so.
void ShowMessagesOnConsole();
