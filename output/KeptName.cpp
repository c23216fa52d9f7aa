#include "output/KeptName.h"

#include "output/TemporaryName.h"

namespace {

constexpr size_t kLongestName = 255;
constexpr char kInfix[] = ".kept-";
constexpr size_t kRandomLength = 8;

}  // namespace

std::string KeptNameBeside(const std::string& name) {
  const std::string suffix = kInfix + UnforeseenLetters(kRandomLength, 0);
  size_t kept = name.size();
  if (kept + suffix.size() > kLongestName) {
    kept = kLongestName - suffix.size();
    // A byte 10xxxxxx continues a UTF-8 character: the cut goes before it.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  }
  return name.substr(0, kept) + suffix;
}
