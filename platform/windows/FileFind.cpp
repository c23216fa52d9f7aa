#include <windows.h>
#undef FindNextFile  // The class's own operation, not the system's macro.

#include <vector>

#include "platform/FileFind.h"

namespace {

// `text`, in the ANSI code page as all the program's paths are, as UTF-16;
// false for bytes the code page does not define.
bool ToWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return false;
  wide.resize(static_cast<size_t>(size));
  return ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0], size) == size;
}

// `name` in the ANSI code page. A character the code page lacks becomes "?",
// never a look-alike: a best-fit mapping could turn one file's name into
// another's, and that file would be converted under the wrong name.
std::string ToAnsi(const wchar_t* name) {
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0, "?", nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, &text[0], size, "?", &lossy);
  text.resize(static_cast<size_t>(size - 1));
  return text;
}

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

bool CFileFind::ListNames(const Folder& folder, const std::string& wildcard, std::vector<std::string>& names) {
  // The wide search sees every name as it is (see ToAnsi).
  std::wstring widePattern;
  if (!ToWide(folder.PathOf(wildcard), widePattern)) return false;
  WIN32_FIND_DATAW entry{};
  const Search search(::FindFirstFileW(widePattern.c_str(), &entry));
  // A directory without a match is no failure: it has nothing to convert.
  if (!search.IsOpen()) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    names.push_back(ToAnsi(entry.cFileName));
  } while (::FindNextFileW(search.handle(), &entry));
  if (::GetLastError() != ERROR_NO_MORE_FILES) {
    names.clear();
    return false;
  }
  return true;
}
