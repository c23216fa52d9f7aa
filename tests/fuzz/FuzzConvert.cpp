// libFuzzer target: arbitrary bytes as the content of one PID file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ConvertTwice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = ConvertTwice(std::string(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
