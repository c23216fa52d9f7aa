#pragma once
// Removes the run's temporary files and folders when a stop event
// (system/StopEvents.h: SIGINT, SIGTERM, SIGHUP; Ctrl+C and the console's
// other events on Windows) ends the process, so that an ended run leaves
// every target with its old bytes or its new ones and nothing beside them.

#include <functional>
#include <string>

#include "system/FileSystem.h"
#include "system/Folder.h"

// Creates a file (or, `isFolder`, a folder) with `create`, which returns
// whether it did, and registers `name` in `folder` for removal through
// `fileSystem`, the one that made it; the removal
// never runs between the two, and once a stop event has come no creation
// starts. Folders are removed after the files, and only where that leaves
// them empty. Returns what `create` returned. `folder` stays as it is until
// `name` is forgotten.
bool CreateRemovedOnSignal(FileSystem& fileSystem, const Folder& folder, const std::string& name,
                           const std::function<bool()>& create, bool isFolder = false);

// Moves the registered `name` in `folder` with `move` (into place, as a
// rule), which returns whether it did, and then forgets it. A stop event's
// removal never runs while a move is under way, so a moved file is whole at
// its new name and an unmoved one is removed at its old; once a stop event
// has come no move starts. Returns what `move` returned.
bool MoveRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& move);

// Forgets `name` in `folder`: it was removed.
void ForgetRemoveOnSignal(const Folder& folder, const std::string& name);

// The stop action (system/StopEvents.h, OnStopEvent), which the program
// sets before its run starts: removes every registered file and folder,
// waiting for the creations and moves under way, and lets no new one start.
void RemoveRegisteredOnStop();
