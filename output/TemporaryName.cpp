#include "output/TemporaryName.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <random>
#include <thread>

#include "system/Path.h"

namespace {

constexpr char kPrefix[] = ".korvane-";
constexpr char kSuffix[] = ".tmp";
constexpr char kRunSuffix[] = ".run";
constexpr char kRecordSuffix[] = ".names";
constexpr size_t kRandomLength = 6;
// The letters and digits the random part of a name is drawn from.
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// `count` letters or digits, different at every call.
std::string RandomLettersAndDigits(size_t count, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  // Time, thread, where the program lies in memory (which differs from run
  // to run) and a counter: runs beside each other start apart.
  unsigned long long seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= static_cast<unsigned long long>(std::hash<std::thread::id>()(std::this_thread::get_id())) << 17;
  seed ^= static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&counter)) << 5;
  seed += (counter++ * 7919ULL) + attempt;
  std::string letters;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    letters += kAlphabet[(seed >> 33) % (sizeof kAlphabet - 1)];
  }
  return letters;
}

// Whether `letters` are letters and digits of ASCII alone, whatever the
// locale.
bool AllLettersOrDigits(std::string_view letters) {
  for (const char c : letters) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Whether `name` is kPrefix, kRandomLength letters or digits and `suffix`.
bool HasRandomForm(std::string_view name, const char* suffix) {
  const size_t prefix = sizeof kPrefix - 1;
  const size_t suffixSize = std::char_traits<char>::length(suffix);
  return name.size() == prefix + kRandomLength + suffixSize && name.compare(0, prefix, kPrefix) == 0 &&
         name.compare(prefix + kRandomLength, suffixSize, suffix) == 0 &&
         AllLettersOrDigits(name.substr(prefix, kRandomLength));
}

}  // namespace

std::string TemporaryPathBeside(const std::string& path, unsigned attempt, size_t longest) {
  const size_t nameStart = NameStart(path);
  const std::string directory = path.substr(0, nameStart);
  const std::string usual = directory + kPrefix + RandomLettersAndDigits(kRandomLength, attempt) + kSuffix;
  if (usual.size() <= longest) return usual;
  const size_t nameSize = path.size() - nameStart;
  return directory + "~" + RandomLettersAndDigits(nameSize > 1 ? nameSize - 1 : 1, attempt);
}

bool IsTemporaryName(std::string_view name) { return HasRandomForm(name, kSuffix); }

bool IsShortTemporaryName(std::string_view name) {
  return name.size() > 1 && name[0] == '~' && AllLettersOrDigits(name.substr(1));
}

std::string UnforeseenLetters(size_t count, unsigned attempt) {
  std::string letters;
  try {
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    for (size_t i = 0; i < count; ++i) letters += kAlphabet[pick(random)];
  } catch (const std::exception&) {
    letters = RandomLettersAndDigits(count, attempt);  // No random source to be had.
  }
  return letters;
}

std::string RunRecordName(unsigned attempt) {
  return kPrefix + UnforeseenLetters(kRandomLength, attempt) + kRecordSuffix;
}

bool IsRunRecordName(std::string_view name) { return HasRandomForm(name, kRecordSuffix); }

std::string ShortRunRecordName(unsigned attempt) { return "~" + UnforeseenLetters(3, attempt); }

bool IsShortRunRecordName(std::string_view name) { return name.size() == 4 && IsShortTemporaryName(name); }

// The system's random source: a run folder's name stands in a folder other
// users may write, and none of them may foresee it. Made once per run.
std::string RunFolderName(unsigned attempt) { return kPrefix + UnforeseenLetters(kRandomLength, attempt) + kRunSuffix; }

bool IsRunFolderName(std::string_view name) { return HasRandomForm(name, kRunSuffix); }
