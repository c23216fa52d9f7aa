// A program of the Windows GUI subsystem has no console and receives no
// console control events; the only way to end it from outside, once its
// message boxes are out of the way, is TerminateProcess, which runs no code
// of the program. There is therefore nothing to hook here. A temporary file
// left by such an end is never converted (see TemporaryPathBeside).
#include "platform/SignalCleanup.h"

void StartSignalCleanup() {}

bool CreateRemovedOnSignal(const Folder&, const std::string&, const std::function<bool()>& create, bool) {
  return create();
}

void ForgetRemoveOnSignal(const Folder&, const std::string&) {}
