/*
 * Lists a folder through the wide search calls, handing each entry's name, converted to the ANSI
 * code page, and its attributes to a visitor; Search closes the search handle on every return.
 */
#include "system/windows/ListFolder.h"

#include <cwchar>

#include "system/windows/WideNames.h"

namespace {

// Closes a search when it goes out of scope.
class Search {
 public:
  explicit Search(HANDLE handle) : handle_(handle) {}
  ~Search() {
    if (IsOpen()) ::FindClose(handle_);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

bool ListFolder(const Folder& folder, const std::string& wildcard,
                const std::function<void(const std::string& name, DWORD attributes)>& visit) {
  std::wstring pattern;
  if (!ToWide(folder.PathOf(wildcard), pattern)) return false;
  WIN32_FIND_DATAW entry{};
  const Search search(::FindFirstFileW(pattern.c_str(), &entry));
  // A folder without a match has nothing in it to list.
  if (!search.IsOpen()) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // Continue still runs the loop condition, so the search advances past these two entries.
    if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
    visit(ToAnsi(entry.cFileName), entry.dwFileAttributes);
  } while (::FindNextFileW(search.handle(), &entry));
  // After the last entry FindNextFileW leaves ERROR_NO_MORE_FILES; any other error means the
  // listing stopped early.
  return ::GetLastError() == ERROR_NO_MORE_FILES;
}
