/*
 * Splits a path at its last separator, found by scanning from the end, into a directory part and a
 * name.
 */
#include "platform/Path.h"

size_t NameStart(const std::string& path) {
  for (size_t at = path.size(); at > 0; --at) {
    if (IsPathSeparator(path[at - 1])) return at;
  }
  return 0;
}

std::string DirectoryOf(const std::string& path) {
  const size_t nameStart = NameStart(path);
  return nameStart == 0 ? "." : path.substr(0, nameStart);
}

std::string FolderTextOf(const std::string& path) {
  const size_t nameStart = NameStart(path);
  // For "/a", nameStart is 1, so the folder text is "", the root.
  return nameStart == 0 ? "." : path.substr(0, nameStart - 1);
}
