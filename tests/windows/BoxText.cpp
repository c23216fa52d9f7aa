// Prints what a message box on the screen says, for the message box test:
//
//   BoxText CAPTION
//
// Finds the top-level window captioned CAPTION and writes the text of each of
// its controls on a line of its own (the message, then the button). Exits 1
// when there is no such window.
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK PrintText(HWND control, LPARAM) {
  char text[4096];
  if (::GetWindowTextA(control, text, sizeof text) > 0) std::printf("%s\n", text);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: BoxText CAPTION\n");
    return 2;
  }
  const HWND box = ::FindWindowA(nullptr, argv[1]);
  if (box == nullptr) return 1;
  ::EnumChildWindows(box, PrintText, 0);
  return 0;
}
