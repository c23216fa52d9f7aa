#pragma once
// Finding the line feeds of a document's text and the markers in its lines.
// A file of ten million short lines spends most of its reading time here, so
// where the processor offers SSE2 (every x86-64 does) the text is looked at
// 64 bytes at a time: one pass gives a bit for every line feed and for every
// place where a marker may begin, and the lines are then taken from the bits.
// The bytes near the end of the text, and every byte elsewhere, are looked at
// one at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The markers a line is classified by, as bits of ScannedLine::markers.
enum LineMarker : unsigned { kRobotKeyMarker = 1, kVersionMarker = 2, kChecksumMarker = 4 };

struct ScannedLine {
  size_t begin;      // Position of the line's first byte.
  size_t feed;       // Position of the line feed that ends the line, or the text's size.
  bool hasFeed;      // False for the text after the last line feed.
  unsigned markers;  // The markers that lie wholly inside the line, as LineMarker bits.
};

// Calls `visit(const ScannedLine&)` for each line of `text`, in order: the
// text after the last line feed is a line too, even when empty. Whatever
// `visit` throws ends the scan.
template <typename Visit>
void ScanLines(std::string_view text, Visit&& visit);

// The number of line feeds in `text`.
size_t CountLineFeeds(std::string_view text);

namespace line_scan {

constexpr std::string_view kRobotKey = "Robot-Key";
constexpr std::string_view kVersion = "Pid-Version";
constexpr std::string_view kChecksum = "Checksum";

// The markers that begin at `at`.
inline unsigned MarkersAt(std::string_view text, size_t at) {
  const std::string_view rest = text.substr(at);
  unsigned found = 0;
  if (rest.substr(0, kRobotKey.size()) == kRobotKey) found |= kRobotKeyMarker;
  if (rest.substr(0, kVersion.size()) == kVersion) found |= kVersionMarker;
  if (rest.substr(0, kChecksum.size()) == kChecksum) found |= kChecksumMarker;
  return found;
}

inline bool MayBeginMarker(char c) { return c == kRobotKey[0] || c == kVersion[0] || c == kChecksum[0]; }

#if defined(__SSE2__)

// Blocks of 64 bytes starting at `at` are looked at while the longest marker
// that may begin in them still lies inside the text.
constexpr size_t kBlockReach = 64 + kVersion.size() - 1;

inline __m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline __m128i Equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

// A place where a marker's first byte stands and its last byte stands where
// it would end: rare in parameter text, so few of them need comparing whole.
inline __m128i MarkerCandidates(const char* at, __m128i bytes) {
  const __m128i robotKey =
      _mm_and_si128(Equal(bytes, kRobotKey.front()), Equal(Load(at + kRobotKey.size() - 1), kRobotKey.back()));
  const __m128i version =
      _mm_and_si128(Equal(bytes, kVersion.front()), Equal(Load(at + kVersion.size() - 1), kVersion.back()));
  const __m128i checksum =
      _mm_and_si128(Equal(bytes, kChecksum.front()), Equal(Load(at + kChecksum.size() - 1), kChecksum.back()));
  return _mm_or_si128(robotKey, _mm_or_si128(version, checksum));
}

// One bit per byte of the 64 at `at`: line feeds, and places where a marker
// may begin.
inline void BlockBits(const char* at, uint64_t& feeds, uint64_t& candidates) {
  feeds = 0;
  candidates = 0;
  for (int part = 0; part < 4; ++part) {
    const char* piece = at + 16 * part;
    const __m128i bytes = Load(piece);
    feeds |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(Equal(bytes, '\n')))) << (16 * part);
    candidates |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(MarkerCandidates(piece, bytes))))
                  << (16 * part);
  }
}

#endif

}  // namespace line_scan

template <typename Visit>
void ScanLines(std::string_view text, Visit&& visit) {
  using namespace line_scan;
  size_t begin = 0;
  unsigned markers = 0;
  size_t at = 0;
#if defined(__SSE2__)
  for (; at + kBlockReach <= text.size(); at += 64) {
    uint64_t feeds;
    uint64_t candidates;
    BlockBits(text.data() + at, feeds, candidates);
    for (; feeds != 0; feeds &= feeds - 1) {
      // The candidates before this line feed belong to the line it ends.
      const uint64_t before = (feeds & (0 - feeds)) - 1;
      for (uint64_t mine = candidates & before; mine != 0; mine &= mine - 1) {
        markers |= MarkersAt(text, at + static_cast<size_t>(__builtin_ctzll(mine)));
      }
      candidates &= ~before;
      const size_t feed = at + static_cast<size_t>(__builtin_ctzll(feeds));
      visit(ScannedLine{begin, feed, true, markers});
      begin = feed + 1;
      markers = 0;
    }
    for (; candidates != 0; candidates &= candidates - 1) {
      markers |= MarkersAt(text, at + static_cast<size_t>(__builtin_ctzll(candidates)));
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (text[at] == '\n') {
      visit(ScannedLine{begin, at, true, markers});
      begin = at + 1;
      markers = 0;
    } else if (MayBeginMarker(text[at])) {
      markers |= MarkersAt(text, at);
    }
  }
  visit(ScannedLine{begin, text.size(), false, markers});
}
