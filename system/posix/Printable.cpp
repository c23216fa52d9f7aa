#include "system/Printable.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

namespace {

// The character classes of the user's locale, read once; the C locale where
// it names none that exists. Kept apart from the process's own locale, so
// nothing else in the program reads by it.
locale_t UserCharacters() {
  static const locale_t characters = [] {
    locale_t made = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) made = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    return made;
  }();
  return characters;
}

}  // namespace

size_t PrintableLength(std::string_view text) {
  if (text.empty()) return 0;
  const locale_t characters = UserCharacters();
  if (characters == static_cast<locale_t>(nullptr)) {
    const unsigned char byte = static_cast<unsigned char>(text.front());
    return byte >= 0x20 && byte < 0x7f ? 1 : 0;
  }
  const locale_t previous = ::uselocale(characters);
  mbstate_t state{};
  wchar_t character = 0;
  const size_t length = ::mbrtowc(&character, text.data(), text.size(), &state);
  // (size_t)-1 is no character, (size_t)-2 one cut short, 0 the NUL byte.
  const bool printable = length != 0 && length <= text.size() && ::iswprint(static_cast<wint_t>(character));
  ::uselocale(previous);
  return printable ? length : 0;
}
