// Prints the 8.3 short name the file system gives a file, as another
// program (or a FAT card's controller) would name it:
//
//   ShortName PATH
//
// Writes the last part of PATH's short path on standard output; exits with
// 1 and a message where the file has none or cannot be found.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ShortName PATH\n");
    return 1;
  }
  char shortPath[MAX_PATH] = "";
  const DWORD length = ::GetShortPathNameA(argv[1], shortPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    std::fprintf(stderr, "no short name for %s (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  const std::string path(shortPath, length);
  std::printf("%s\n", path.substr(path.find_last_of('\\') + 1).c_str());
  return 0;
}
