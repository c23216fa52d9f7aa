#pragma once
// Removes the temporary output files at hand when SIGINT, SIGTERM or SIGHUP
// ends the process, then lets the signal take its default action. (Windows:
// the same on Ctrl+C, Ctrl+Break and closing the console, events that only
// a console program receives.)

#include <functional>
#include <string>

// Takes SIGINT, SIGTERM and SIGHUP over for the rest of the process: they are
// held back in this thread and in every thread it starts later, and a thread
// of its own waits for them, removes every registered file and ends the
// process with the signal. A signal that was ignored at the start stays
// ignored. Call it once, before any other thread starts; without it, files
// are registered but nothing removes them on a signal.
void StartSignalCleanup();

// Creates a file with `create`, which returns whether it did, and registers
// `path` for removal; the removal never runs between the two. Returns what
// `create` returned.
bool CreateRemovedOnSignal(const std::string& path, const std::function<bool()>& create);

// Forgets `path`: the file was renamed into place or removed.
void ForgetRemoveOnSignal(const std::string& path);
