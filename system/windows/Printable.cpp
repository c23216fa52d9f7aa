/*
 * Printable length of the text's first byte: one, unless empty, control or DEL.
 */
#include "system/Printable.h"

size_t PrintableLength(std::string_view text) {
  if (text.empty()) return 0;
  const unsigned char byte = static_cast<unsigned char>(text.front());
  return byte >= 0x20 && byte != 0x7f ? 1 : 0;
}
