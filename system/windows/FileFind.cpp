#include <windows.h>
#undef FindNextFile  // The class's own operation, not the system's macro.

#include <vector>

#include "framework/FileFind.h"
#include "system/windows/ListFolder.h"

// The wide listing sees every name as it is (system/windows/WideNames.h).
bool CFileFind::ListNames(const Folder& folder, const std::string& wildcard, std::vector<std::string>& names) {
  const bool whole = ListFolder(folder, wildcard, [&](const std::string& name, DWORD) { names.push_back(name); });
  if (!whole) names.clear();
  return whole;
}
