#include "system/posix/MountInfo.h"

#include <vector>

namespace {

// Whether `c` is an octal digit.
bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// `field` with each "\NNN" (three octal digits) made the byte it stands
// for. False where a backslash stands otherwise: the kernel writes none so.
bool Unescape(std::string_view field, std::string& to) {
  to.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      to += field[i];
      continue;
    }
    if (field.size() - i < 4 || !IsOctal(field[i + 1]) || !IsOctal(field[i + 2]) || !IsOctal(field[i + 3])) {
      return false;
    }
    const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
    if (value > 0xff) return false;
    to += static_cast<char>(value);
    i += 3;
  }
  return true;
}

// `line` cut at each single blank: an empty field (two blanks in a row, or
// one at either end) is kept as such, and fails the line's reading.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t from = 0;;) {
    const size_t to = line.find(' ', from);
    fields.push_back(line.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    if (to == std::string_view::npos) return fields;
    from = to + 1;
  }
}

// "MAJOR:MINOR" in decimal, nothing else.
bool ParseDevice(std::string_view text, unsigned& major, unsigned& minor) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  unsigned* into = &major;
  unsigned value = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == colon || i == text.size()) {
      *into = value;
      into = &minor;
      value = 0;
      continue;
    }
    const char c = text[i];
    if (c < '0' || c > '9' || value > 0x0fffffffu) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

}  // namespace

bool ParseMountLine(std::string_view line, MountLine& found) {
  found = MountLine();
  const std::vector<std::string_view> fields = Fields(line);
  for (const std::string_view field : fields) {
    if (field.empty()) return false;
  }
  // Six fields before the tags, the separator, and three after it.
  if (fields.size() < 10) return false;
  size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  if (separator + 4 != fields.size()) return false;
  return ParseDevice(fields[2], found.major, found.minor) && Unescape(fields[3], found.root) &&
         Unescape(fields[4], found.point) && Unescape(fields[5], found.options) &&
         Unescape(fields[separator + 1], found.type) && Unescape(fields[separator + 2], found.source) &&
         Unescape(fields[separator + 3], found.superOptions);
}

bool OptionValue(std::string_view options, std::string_view name, std::string& value) {
  bool found = false;
  for (size_t from = 0; from <= options.size();) {
    size_t to = options.find(',', from);
    if (to == std::string_view::npos) to = options.size();
    const std::string_view option = options.substr(from, to - from);
    if (option.size() > name.size() && option.substr(0, name.size()) == name && option[name.size()] == '=') {
      const std::string_view said = option.substr(name.size() + 1);
      if (found && said != value) return false;
      value = std::string(said);
      found = true;
    }
    from = to + 1;
  }
  return found;
}
