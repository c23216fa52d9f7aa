#include "platform/DeleteFile.h"

#include <unistd.h>

#include <cerrno>

bool DeleteFileA(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }
