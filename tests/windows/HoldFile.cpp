// Holds a file open the way another program may hold it: no sharing at all,
// so nobody else can open, replace or delete it meanwhile. The end-to-end
// tests use it to stand in for an editor or a second converter.
//
//   HoldFile PATH [SECONDS [shared]]
//
// Opens PATH (which must exist) for reading with share mode 0 (or, with
// "shared", as a viewer does: sharing reading, writing and deleting), writes
// "holding PATH" on standard output once it holds it, and lets go when its
// standard input ends or after SECONDS (default 60). Exits with 1 and a
// message on standard error when it cannot open the file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

DWORD WINAPI WaitForEndOfInput(LPVOID) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (input != nullptr && input != INVALID_HANDLE_VALUE && ::ReadFile(input, buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "shared") != 0)) {
    std::fprintf(stderr, "usage: HoldFile PATH [SECONDS [shared]]\n");
    return 2;
  }
  const DWORD seconds = argc >= 3 ? static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)) : 60;
  const DWORD sharing = argc == 4 ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
  const HANDLE file =
      ::CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "HoldFile: cannot open %s (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  std::printf("holding %s\n", argv[1]);
  std::fflush(stdout);
  // Reading standard input blocks, so it waits on a thread of its own and the
  // main thread bounds the wait.
  const HANDLE waiter = ::CreateThread(nullptr, 0, WaitForEndOfInput, nullptr, 0, nullptr);
  if (waiter != nullptr) ::WaitForSingleObject(waiter, seconds * 1000);
  else ::Sleep(seconds * 1000);
  ::CloseHandle(file);
  return 0;
}
