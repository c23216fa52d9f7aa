#pragma once
// Removes the run's temporary files and folders when a stop event
// (platform/StopEvents.h: SIGINT, SIGTERM, SIGHUP; Ctrl+C and the console's
// other events on Windows) ends the process, so that an ended run leaves
// every target with its old bytes or its new ones and nothing beside them.

#include <functional>
#include <string>

#include "platform/Folder.h"

// Creates a file (or, `isFolder`, a folder) with `create`, which returns
// whether it did, and registers `name` in `folder` for removal; the removal
// never runs between the two, and once a stop event has come no creation
// starts. Folders are removed after the files, and only where that leaves
// them empty. Returns what `create` returned. `folder` stays as it is until
// `name` is forgotten.
bool CreateRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& create,
                           bool isFolder = false);

// Forgets `name` in `folder`: it was renamed into place or removed.
void ForgetRemoveOnSignal(const Folder& folder, const std::string& name);
