#pragma once
// Removes the temporary output files at hand when SIGINT, SIGTERM or SIGHUP
// ends the process, then lets the signal take its default action. (Windows:
// the same on Ctrl+C, Ctrl+Break and closing the console, events that only
// a console program receives.)

#include <functional>
#include <string>

#include "platform/Folder.h"

// Takes SIGINT, SIGTERM and SIGHUP over for the rest of the process: they are
// held back in this thread and in every thread it starts later, and a thread
// of its own waits for them, removes every registered file and ends the
// process with the signal. A signal that was ignored at the start stays
// ignored. Call it once, before any other thread starts; without it, files
// are registered but nothing removes them on a signal.
void StartSignalCleanup();

// Creates a file (or, `isFolder`, a folder) with `create`, which returns
// whether it did, and registers `name` in `folder` for removal; the removal
// never runs between the two. Folders are removed after the files, and only
// where that leaves them empty. Returns what `create` returned. `folder`
// stays as it is until `name` is forgotten.
bool CreateRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& create,
                           bool isFolder = false);

// Forgets `name` in `folder`: it was renamed into place or removed.
void ForgetRemoveOnSignal(const Folder& folder, const std::string& name);
