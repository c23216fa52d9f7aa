#pragma once
// The one listing of a folder on Windows, through the wide calls, which see
// every name as it is stored (system/windows/WideNames.h), for the file
// system's List.

#include <windows.h>

#include <functional>
#include <string>

#include "system/Folder.h"

// Calls `visit(name, attributes)` for each entry of `folder` that
// `wildcard` matches ("*" for all; the system's own matching), "." and ".."
// left out: its name in the ANSI code page and its attribute bits as the
// listing tells them. True where the folder was listed to its end (a
// wildcard that matches nothing included); false where it could not be.
bool ListFolder(const Folder& folder, const std::string& wildcard,
                const std::function<void(const std::string& name, DWORD attributes)>& visit);
