#include "platform/Path.h"

size_t NameStart(const std::string& path) {
  for (size_t at = path.size(); at > 0; --at) {
    if (IsPathSeparator(path[at - 1])) return at;
  }
  return 0;
}
