// Looks at a run's temporary file while it is written, as another user's
// program may: the private-output tests use it to see who may read an
// output before it is finished.
//
//   PeekTemporary DIR SECONDS
//
// Waits, SECONDS at most, for a file named ".korvane-*.tmp" in DIR that
// holds bytes, then
// prints three lines:
//   everyone: yes|no   whether its DACL lets Everyone in at all (read through
//                      READ_CONTROL, which no share mode refuses)
//   open: yes|refused (error N)
//                      whether it opens for reading, sharing everything
// and, where it opened, waits for the end of its standard input (the run's
// end) and prints "read: " and what that handle reads from the start.
// Exits with 1 and a message on standard error where none appears in time.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The path of the first temporary file in `dir` that holds bytes (an
// output being written, not the empty file a run makes to see whether the
// folder takes new files); empty where there is none.
std::string FindTemporary(const std::string& dir) {
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((dir + "\\.korvane-*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  std::string path;
  do {
    if (found.nFileSizeLow != 0 || found.nFileSizeHigh != 0) path = dir + "\\" + found.cFileName;
  } while (path.empty() && ::FindNextFileA(search, &found));
  ::FindClose(search);
  return path;
}

// Whether the DACL of `path` has an entry for Everyone; "?" where it cannot
// be read (the file went meanwhile).
const char* EveryoneIn(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "?";
  char buffer[8192];
  DWORD needed = 0;
  char* text = nullptr;
  const bool read = ::GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed) &&
                    ::ConvertSecurityDescriptorToStringSecurityDescriptorA(buffer, SDDL_REVISION_1,
                                                                           DACL_SECURITY_INFORMATION, &text, nullptr);
  ::CloseHandle(file);
  if (!read) return "?";
  const bool everyone = std::strstr(text, ";;;WD)") != nullptr;
  ::LocalFree(text);
  return everyone ? "yes" : "no";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: PeekTemporary DIR SECONDS\n");
    return 2;
  }
  const ULONGLONG deadline = ::GetTickCount64() + std::strtoull(argv[2], nullptr, 10) * 1000;
  std::string path;
  while ((path = FindTemporary(argv[1])).empty()) {
    if (::GetTickCount64() > deadline) {
      std::fprintf(stderr, "PeekTemporary: no temporary file appeared in %s\n", argv[1]);
      return 1;
    }
    ::Sleep(1);
  }
  std::printf("everyone: %s\n", EveryoneIn(path));
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("open: refused (error %lu)\n", ::GetLastError());
    return 0;
  }
  std::printf("open: yes\n");
  std::fflush(stdout);
  char buffer[4096];
  DWORD got = 0;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  while (::ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  std::string bytes;
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0 && bytes.size() < 64) bytes.append(buffer, got);
  ::CloseHandle(file);
  std::printf("read: %s\n", bytes.substr(0, bytes.find('\n')).c_str());
  return 0;
}
