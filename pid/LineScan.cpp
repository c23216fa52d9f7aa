#include "pid/LineScan.h"

size_t CountLineFeeds(std::string_view text) {
  size_t count = 0;
  size_t at = 0;
#if defined(__SSE2__)
  using line_scan::Equal;
  using line_scan::Load;
  const char* data = text.data();
  const __m128i zero = _mm_setzero_si128();
  while (at + 16 <= text.size()) {
    // Each byte lane counts up to 255 line feeds; then the lanes are added up.
    const size_t stop = text.size() - at < 255 * 16 ? text.size() : at + 255 * 16;
    __m128i lanes = zero;
    for (; at + 16 <= stop; at += 16) lanes = _mm_sub_epi8(lanes, Equal(Load(data + at), '\n'));
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; at < text.size(); ++at) count += text[at] == '\n';
  return count;
}
