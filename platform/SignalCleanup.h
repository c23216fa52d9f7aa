#pragma once
// Removes the temporary output file at hand when SIGINT, SIGTERM or SIGHUP
// ends the process, then lets the signal take its default action. (Windows
// has no such signals for a program without a console: there these do
// nothing.)

// Remembers `path` as the file to remove on such a signal, replacing any
// earlier one, and installs the handlers on first use (a signal that was
// ignored when the process started stays ignored). Call it with the
// signals blocked (see SignalBlock) so that no signal falls between the
// creation of the file and this call.
void RemoveOnSignal(const char* path);

// Forgets the path: the file was renamed into place or removed.
void ForgetRemoveOnSignal();

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime; a signal that
// arrives meanwhile is delivered when it ends.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  // The signal mask to restore, kept as the system defines it.
  alignas(16) unsigned char saved_[128];
};
