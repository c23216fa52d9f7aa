// Sets or shows what Windows keeps of a file beside its bytes: its
// attributes, its creation time, and its owner and DACL. The end-to-end
// tests use it to see what an in-place run keeps.
//
//   FileAttributes set PATH ATTRIBUTES CREATED
//   FileAttributes get PATH
//   FileAttributes set-security PATH SDDL
//   FileAttributes get-security PATH
//
// ATTRIBUTES is the attribute bits in hexadecimal (0x22: hidden, archive),
// CREATED the creation time as a FILETIME count in decimal. "get" prints
// both in the same form, on one line. The security forms take and print
// the owner and DACL in the security descriptor string format
// ("O:...D:P(A;;FA;;;...)"). Exits with 1 and a message on standard error
// when a call fails.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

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
  const SECURITY_INFORMATION ownerAndDacl = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (argc == 4 && std::strcmp(argv[1], "set-security") == 0) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(argv[3], SDDL_REVISION_1, &descriptor, nullptr) ||
        !::SetFileSecurityA(argv[2], ownerAndDacl, descriptor)) {
      std::fprintf(stderr, "FileAttributes: cannot set the security of %s (error %lu)\n", argv[2], ::GetLastError());
      return 1;
    }
    ::LocalFree(descriptor);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "get-security") == 0) {
    char buffer[8192];
    DWORD needed = 0;
    char* text = nullptr;
    if (!::GetFileSecurityA(argv[2], ownerAndDacl, buffer, sizeof buffer, &needed) ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorA(buffer, SDDL_REVISION_1, ownerAndDacl, &text,
                                                                 nullptr)) {
      std::fprintf(stderr, "FileAttributes: cannot read the security of %s (error %lu)\n", argv[2], ::GetLastError());
      return 1;
    }
    std::printf("%s\n", text);
    ::LocalFree(text);
    return 0;
  }
  std::fprintf(stderr,
               "usage: FileAttributes set PATH ATTRIBUTES CREATED | get PATH | set-security PATH SDDL |"
               " get-security PATH\n");
  return 2;
}
