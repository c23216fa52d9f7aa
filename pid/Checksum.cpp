#include "pid/Checksum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kModulus = 13131313;

}  // namespace

int32_t ByteSum(std::string_view bytes) {
  // Unsigned arithmetic wraps like the stored checksums do, without
  // undefined behaviour.
  uint32_t sum = 0;
  size_t at = 0;
#if defined(__SSE2__)
  // Flipping the top bit turns a signed byte b into the unsigned b + 128, and
  // psadbw adds eight unsigned bytes at once; the 128 per byte comes off at
  // the end. Two lanes of 64 bits cannot overflow before 2^56 bytes.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes = zero;
  for (; at + 16 <= bytes.size(); at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(_mm_xor_si128(block, flip), zero));
  }
  sum = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes)) + static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lanes, 8)));
  sum -= static_cast<uint32_t>(at) * 128u;
#endif
  for (; at < bytes.size(); ++at) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(bytes[at])));
  return static_cast<int32_t>(sum);
}

int32_t Checksum(int32_t contentSum, int32_t keySum) {
  const uint32_t product = static_cast<uint32_t>(contentSum) * static_cast<uint32_t>(keySum);
  return static_cast<int32_t>(product) % kModulus;
}
