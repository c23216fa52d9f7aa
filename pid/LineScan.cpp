#include "pid/LineScan.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kRobotKey = "Robot-Key";
constexpr std::string_view kVersion = "Pid-Version";
constexpr std::string_view kChecksum = "Checksum";

// The markers that begin at `at`; the text must hold at least the longest
// marker's length there or end before.
unsigned MarkersAt(std::string_view text, size_t at) {
  const std::string_view rest = text.substr(at);
  unsigned found = 0;
  if (rest.substr(0, kRobotKey.size()) == kRobotKey) found |= kRobotKeyMarker;
  if (rest.substr(0, kVersion.size()) == kVersion) found |= kVersionMarker;
  if (rest.substr(0, kChecksum.size()) == kChecksum) found |= kChecksumMarker;
  return found;
}

bool MayBeginMarker(char c) { return c == kRobotKey[0] || c == kVersion[0] || c == kChecksum[0]; }

// Byte by byte, from `at` to the line's end.
ScannedLine ScanBytes(std::string_view text, size_t at, unsigned markers) {
  for (; at < text.size(); ++at) {
    if (text[at] == '\n') return {at, true, markers};
    if (MayBeginMarker(text[at])) markers |= MarkersAt(text, at);
  }
  return {text.size(), false, markers};
}

#if defined(__SSE2__)

__m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

__m128i Equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

// A position where a marker's first byte stands and its last byte stands
// where it would end: rare in parameter text, so few candidates need
// comparing whole.
__m128i MarkerCandidates(const char* at, __m128i bytes) {
  const __m128i robotKey = _mm_and_si128(Equal(bytes, kRobotKey.front()), Equal(Load(at + kRobotKey.size() - 1), kRobotKey.back()));
  const __m128i version = _mm_and_si128(Equal(bytes, kVersion.front()), Equal(Load(at + kVersion.size() - 1), kVersion.back()));
  const __m128i checksum = _mm_and_si128(Equal(bytes, kChecksum.front()), Equal(Load(at + kChecksum.size() - 1), kChecksum.back()));
  return _mm_or_si128(robotKey, _mm_or_si128(version, checksum));
}

// The blocks of 16 bytes starting at `at` may be looked at as long as the
// longest marker that begins in them still lies inside the text.
constexpr size_t kBlockReach = 16 + kVersion.size() - 1;

#endif

}  // namespace

ScannedLine ScanLine(std::string_view text, size_t begin) {
  size_t at = begin;
  unsigned markers = 0;
#if defined(__SSE2__)
  const char* data = text.data();
  for (; at + kBlockReach <= text.size(); at += 16) {
    const __m128i bytes = Load(data + at);
    const unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(Equal(bytes, '\n')));
    unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(MarkerCandidates(data + at, bytes)));
    // Only candidates before the line feed belong to this line.
    if (feeds != 0) candidates &= (feeds & (0u - feeds)) - 1;
    for (; candidates != 0; candidates &= candidates - 1) {
      markers |= MarkersAt(text, at + static_cast<size_t>(__builtin_ctz(candidates)));
    }
    if (feeds != 0) return {at + static_cast<size_t>(__builtin_ctz(feeds)), true, markers};
  }
#endif
  return ScanBytes(text, at, markers);
}

size_t CountLineFeeds(std::string_view text) {
  size_t count = 0;
  size_t at = 0;
#if defined(__SSE2__)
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
