// Sets or shows what Windows keeps of a file beside its bytes: its
// attributes and its creation time. The end-to-end tests use it to see what
// an in-place run keeps.
//
//   FileAttributes set PATH ATTRIBUTES CREATED
//   FileAttributes get PATH
//
// ATTRIBUTES is the attribute bits in hexadecimal (0x22: hidden, archive),
// CREATED the creation time as a FILETIME count in decimal. "get" prints
// both in the same form, on one line. Exits with 1 and a message on
// standard error when a call fails.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "set") == 0) {
    const unsigned long long created = std::strtoull(argv[4], nullptr, 10);
    FILETIME time{static_cast<DWORD>(created), static_cast<DWORD>(created >> 32)};
    const HANDLE file = ::CreateFileA(argv[2], FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool timed = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, &time, nullptr, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    if (!timed || !::SetFileAttributesA(argv[2], std::strtoul(argv[3], nullptr, 16))) {
      std::fprintf(stderr, "FileAttributes: cannot set %s (error %lu)\n", argv[2], ::GetLastError());
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(argv[2], GetFileExInfoStandard, &data)) {
      std::fprintf(stderr, "FileAttributes: cannot read %s (error %lu)\n", argv[2], ::GetLastError());
      return 1;
    }
    const unsigned long long created =
        (static_cast<unsigned long long>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime;
    std::printf("0x%lx %llu\n", static_cast<unsigned long>(data.dwFileAttributes), created);
    return 0;
  }
  std::fprintf(stderr, "usage: FileAttributes set PATH ATTRIBUTES CREATED | get PATH\n");
  return 2;
}
