#pragma once
// Stand-in for the platform's file deletion.

#include <string>

// Deletes the file at `path`; returns whether it is gone.
bool DeleteFileA(const std::string& path);
