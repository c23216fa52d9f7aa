#include "pid/Checksum.h"

namespace {

constexpr int32_t kModulus = 13131313;

}  // namespace

int32_t ByteSum(std::string_view bytes) {
  // Unsigned arithmetic wraps like the stored checksums do, without
  // undefined behaviour, and keeps the loop simple enough to vectorise.
  uint32_t sum = 0;
  for (const char byte : bytes) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
  return static_cast<int32_t>(sum);
}

int32_t Checksum(int32_t contentSum, int32_t keySum) {
  const uint32_t product = static_cast<uint32_t>(contentSum) * static_cast<uint32_t>(keySum);
  return static_cast<int32_t>(product) % kModulus;
}
