/*
 * Lists a folder's names by its descriptor, ignoring their types; a failed listing clears `names`
 * and returns false.
 */
#include "framework/FileFind.h"
#include "system/posix/ListFolder.h"

bool CFileFind::ListNames(const Folder& folder, const std::string&, std::vector<std::string>& names) {
  const bool listed = ListFolder(static_cast<int>(folder.handle()),
                                 [&](std::string_view name, unsigned char) { names.emplace_back(name); });
  if (!listed) names.clear();
  return listed;
}
