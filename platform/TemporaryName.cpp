#include "platform/TemporaryName.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/Path.h"

std::string TemporaryPathBeside(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Time, thread, where the program lies in memory (which differs from run
  // to run) and a counter: runs beside each other start apart.
  unsigned long long seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= static_cast<unsigned long long>(std::hash<std::thread::id>()(std::this_thread::get_id())) << 17;
  seed ^= static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&counter)) << 5;
  seed += (counter++ * 7919ULL) + attempt;
  std::string name = path.substr(0, NameStart(path)) + ".korvane-";
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    name += kAlphabet[(seed >> 33) % (sizeof kAlphabet - 1)];
  }
  return name + ".tmp";
}
