#pragma once
// The one listing of an opened folder (Linux), for the file system's List.

#include <dirent.h>

#include <functional>
#include <string_view>

// Calls `visit(name, type)` for each entry of the folder open as
// `folder` but "." and "..", `type` as readdir() tells it (DT_REG, DT_DIR,
// DT_UNKNOWN, ...). The folder is listed through a descriptor of its own.
// False where it cannot be listed to its end.
bool ListFolder(int folder, const std::function<void(std::string_view name, unsigned char type)>& visit);
