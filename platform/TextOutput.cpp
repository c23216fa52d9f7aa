#include "platform/TextOutput.h"

void TextOutput::WriteInt(int32_t value) {
  char digits[12];
  char* end = digits + sizeof digits;
  char* start = end;
  // Widened so that the most negative value has a magnitude too.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--start = '-';
  Write(std::string_view(start, static_cast<size_t>(end - start)));
}
