#include "ConvertTwice.h"

#include "pid/PidFile.h"

namespace {

// Converts `text`; false when the document is refused.
bool Convert(const std::string& text, std::string& converted) {
  PidFile document("in/R1.pid");
  MemoryTextInput in(text);
  try {
    in >> document;
    MemoryTextOutput out;
    out << document;
    converted = out.Take();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

std::string ConvertTwice(const std::string& bytes) {
  std::string once;
  if (!Convert(bytes, once)) return "";
  std::string twice;
  if (!Convert(once, twice)) return "a converted file was refused";
  if (twice != once) return "converting a converted file changed it";
  return "";
}
