#include "system/Path.h"

size_t NameStart(const std::string& path, LeadByteRule isLead) {
  size_t start = 0;
  for (size_t at = 0; at < path.size();) {
    const size_t next = NextCharacter(path, at, isLead);
    if (next == at + 1 && IsPathSeparator(path[at])) start = next;
    at = next;
  }
  return start;
}

std::string FolderTextOf(const std::string& path) {
  const size_t nameStart = NameStart(path);
  if (nameStart == 0) return ".";
  // The separator before the name is the one JoinPath adds, unless the
  // folder's text ends in it itself ("C:\", "Q:" on Windows).
  const std::string folder = path.substr(0, nameStart - 1);
  return JoinPath(folder, path.substr(nameStart)) == path ? folder : path.substr(0, nameStart);
}
