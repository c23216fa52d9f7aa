#pragma once
// The exit status of a run that finished.

#include "framework/MessageBox.h"

// A run that finishes ends with 0, whatever its problems: its messages tell
// them. Where a message could not be written (a full disk under the log, a
// closed pipe), nothing else could tell, and the run ends with 1, so that
// no script takes it for a clean one.
inline int ExitStatusOfFinishedRun(int status) { return status == 0 && !EveryMessageShown() ? 1 : status; }
