#include "output/KeptName.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <random>

namespace {

constexpr size_t kLongestName = 255;
constexpr char kInfix[] = ".kept-";
constexpr size_t kRandomLength = 8;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// `count` letters or digits from the system's random source; where there
// is none to be had, from the clock and a counter, different at each call.
std::string RandomLetters(size_t count) {
  std::string letters;
  try {
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    for (size_t i = 0; i < count; ++i) letters += kAlphabet[pick(random)];
    return letters;
  } catch (const std::exception&) {
    letters.clear();
  }
  static std::atomic<unsigned long long> counter{0};
  unsigned long long seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) +
      counter++ * 0x9E3779B97F4A7C15ULL;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    letters += kAlphabet[(seed >> 33) % (sizeof kAlphabet - 1)];
  }
  return letters;
}

}  // namespace

std::string KeptNameBeside(const std::string& name) {
  const std::string suffix = kInfix + RandomLetters(kRandomLength);
  size_t kept = name.size();
  if (kept + suffix.size() > kLongestName) {
    kept = kLongestName - suffix.size();
    // A byte 10xxxxxx continues a UTF-8 character: the cut goes before it.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  }
  return name.substr(0, kept) + suffix;
}
