// A program of the Windows GUI subsystem has no console and receives no
// console control events; the only way to end it from outside, once its
// message boxes are out of the way, is TerminateProcess, which runs no code
// of the program. There is therefore nothing to hook here. A temporary file
// left by such an end is named ".korvane-*.tmp" and is never converted.
#include "platform/SignalCleanup.h"

void RemoveOnSignal(const char*) {}

void ForgetRemoveOnSignal() {}

SignalBlock::SignalBlock() : saved_() {}

SignalBlock::~SignalBlock() = default;
