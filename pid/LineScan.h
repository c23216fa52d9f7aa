#pragma once
// Finding the line feeds of a document's text and the markers in its lines,
// with one scanner for every reading: which lines it hands on one by one and
// which it passes in runs is its caller's marking. A file of ten million
// short lines spends most of its reading time here, so the text is looked at
// 64 bytes at a time where the processor allows: one pass gives a bit for
// every line feed and for every place where a marker may begin, and the
// lines are then taken from the bits; a block that ends only lines without a
// marker may be passed on whole. Blocks are read with AVX2 where the
// processor has it (checked when the program runs), with SSE2 on any other
// x86-64 and on 32-bit x86 processors that have it (checked too); the bytes
// near the end of the text, and every byte on other processors, are looked
// at one at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_SSE2_BLOCKS 1
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define KORVANE_AVX2_BLOCKS 1
#endif

// The markers a line is classified by, as bits of ScannedLine::markers.
enum LineMarker : unsigned { kRobotKeyMarker = 1, kVersionMarker = 2, kChecksumMarker = 4 };

struct ScannedLine {
  size_t begin;      // Position of the line's first byte.
  size_t feed;       // Position of the line feed that ends the line, or the text's size.
  bool hasFeed;      // False for the text after the last line feed.
  unsigned markers;  // The markers that lie wholly inside the line, as LineMarker bits.
};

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

// The markers that lie wholly inside `text`.
inline unsigned MarkersIn(std::string_view text) {
  unsigned found = 0;
  if (text.find(kRobotKey) != std::string_view::npos) found |= kRobotKeyMarker;
  if (text.find(kVersion) != std::string_view::npos) found |= kVersionMarker;
  if (text.find(kChecksum) != std::string_view::npos) found |= kChecksumMarker;
  return found;
}

inline bool MayBeginMarker(char c) { return c == kRobotKey[0] || c == kVersion[0] || c == kChecksum[0]; }

// Blocks of 64 bytes starting at `at` are read while the longest marker that
// may begin in them still lies inside the text.
constexpr size_t kBlockReach = 64 + kVersion.size() - 1;

// The block readers. Each has Bits(at, feeds, candidates), one bit per byte
// of the 64 at `at`: line feeds, and places where a marker's first byte
// stands and its last byte stands where it would end (rare in parameter
// text, so few places need comparing whole); and Returns(at), one bit per
// carriage return of the 64 bytes at `at`.

// No block reader: every byte is looked at one at a time.
struct ByteByByte {
  static constexpr bool kReadsBlocks = false;
  static void Bits(const char*, uint64_t&, uint64_t&) {}
  static uint64_t Returns(const char*) { return 0; }
};

#if defined(KORVANE_SSE2_BLOCKS)

// Every x86-64 has SSE2; a 32-bit build runs this only where the processor
// was found to have it (see WithFastestBlocks).
#define KORVANE_SSE2 __attribute__((target("sse2")))

struct Sse2Blocks {
  static constexpr bool kReadsBlocks = true;

  KORVANE_SSE2 static __m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  KORVANE_SSE2 static __m128i Equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }
  KORVANE_SSE2 static __m128i Marker(const char* at, __m128i bytes, std::string_view marker) {
    return _mm_and_si128(Equal(bytes, marker.front()), Equal(Load(at + marker.size() - 1), marker.back()));
  }

  // One bit per carriage return of the 64 bytes at `at`.
  KORVANE_SSE2 static uint64_t Returns(const char* at) {
    uint64_t returns = 0;
    for (int slice = 0; slice < 4; ++slice) {
      returns |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(Equal(Load(at + 16 * slice), '\r'))))
                 << (16 * slice);
    }
    return returns;
  }

  KORVANE_SSE2 static void Bits(const char* at, uint64_t& feeds, uint64_t& candidates) {
    feeds = 0;
    candidates = 0;
    for (int slice = 0; slice < 4; ++slice) {
      const char* piece = at + 16 * slice;
      const __m128i bytes = Load(piece);
      const __m128i markers = _mm_or_si128(Marker(piece, bytes, kRobotKey),
                                           _mm_or_si128(Marker(piece, bytes, kVersion), Marker(piece, bytes, kChecksum)));
      feeds |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(Equal(bytes, '\n')))) << (16 * slice);
      candidates |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(markers))) << (16 * slice);
    }
  }
};

// Whether the processor runs SSE2 code: always on x86-64.
bool ProcessorHasSse2();

// Runs `scan(Sse2Blocks{})` compiled for SSE2, with everything it calls
// inlined, for 32-bit builds, whose other code assumes no SSE2.
template <typename Scan>
__attribute__((target("sse2"), flatten)) void RunWithSse2(Scan& scan) {
  scan(Sse2Blocks{});
}

#endif

#if defined(KORVANE_AVX2_BLOCKS)

// Only ever run inside RunWithAvx2, which is compiled for AVX2.
struct Avx2Blocks {
  static constexpr bool kReadsBlocks = true;

  __attribute__((target("avx2"))) static __m256i Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  __attribute__((target("avx2"))) static __m256i Equal(__m256i bytes, char c) {
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
  }
  __attribute__((target("avx2"))) static __m256i Marker(const char* at, __m256i bytes, std::string_view marker) {
    return _mm256_and_si256(Equal(bytes, marker.front()), Equal(Load(at + marker.size() - 1), marker.back()));
  }

  __attribute__((target("avx2"))) static uint64_t Returns(const char* at) {
    const uint64_t low = static_cast<uint32_t>(_mm256_movemask_epi8(Equal(Load(at), '\r')));
    const uint64_t high = static_cast<uint32_t>(_mm256_movemask_epi8(Equal(Load(at + 32), '\r')));
    return low | high << 32;
  }

  __attribute__((target("avx2"))) static void Bits(const char* at, uint64_t& feeds, uint64_t& candidates) {
    feeds = 0;
    candidates = 0;
    for (int slice = 0; slice < 2; ++slice) {
      const char* piece = at + 32 * slice;
      const __m256i bytes = Load(piece);
      const __m256i markers = _mm256_or_si256(
          Marker(piece, bytes, kRobotKey), _mm256_or_si256(Marker(piece, bytes, kVersion), Marker(piece, bytes, kChecksum)));
      feeds |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(Equal(bytes, '\n')))) << (32 * slice);
      candidates |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(markers))) << (32 * slice);
    }
  }
};

// Whether the processor, and the system, run AVX2 code.
bool ProcessorHasAvx2();

// Runs `scan(Avx2Blocks{})` compiled for AVX2, with everything it calls
// inlined, so that the block reader's AVX2 code sits in the loop that uses it.
template <typename Scan>
__attribute__((target("avx2"), flatten)) void RunWithAvx2(Scan& scan) {
  scan(Avx2Blocks{});
}

#endif

}  // namespace line_scan

// Calls `scan(blocks)` once, with the fastest block reader this processor
// has, for ScanLines below.
template <typename Scan>
void WithFastestBlocks(Scan&& scan) {
#if defined(KORVANE_AVX2_BLOCKS)
  if (line_scan::ProcessorHasAvx2()) {
    line_scan::RunWithAvx2(scan);
    return;
  }
#endif
#if defined(__SSE2__)
  scan(line_scan::Sse2Blocks{});
#elif defined(KORVANE_SSE2_BLOCKS)
  if (line_scan::ProcessorHasSse2()) {
    line_scan::RunWithSse2(scan);
  } else {
    scan(line_scan::ByteByByte{});
  }
#else
  scan(line_scan::ByteByByte{});
#endif
}

// The marking of a scan: which lines it visits one by one, and what becomes
// of the plain lines, those that hold no marker. A marking has
//   kVisitsPlainLines: whether plain lines are visited as marked ones are;
//     where false, none is: each goes to Pass instead;
//   kCrLfRuns: whether a run of plain lines is offered to Pass only where
//     each of its lines ends with CR LF;
//   bool Pass(std::string_view lines, uint64_t count): `count` plain lines
//     that end in the text, each with its line feed, in one piece; returns
//     whether it took them. Where a block of 64 bytes ends only plain lines,
//     they are offered as one run: from the end of the last line handed on
//     to the block's last line feed. A run not taken is handed on line by
//     line, as if never offered.

// Every line is visited; none is passed.
struct EveryLine {
  static constexpr bool kVisitsPlainLines = true;
  static constexpr bool kCrLfRuns = false;
  static bool Pass(std::string_view, uint64_t) { return false; }
};

// Calls `visit(const ScannedLine&)` for the lines of `text` that `marking`
// wants (see above), in order, reading blocks with `Blocks`: the text after
// the last line feed is a line too, even when empty, and is always visited.
// Whatever `visit` throws ends the scan.
template <typename Blocks, typename Marking, typename Visit>
void ScanLines(Blocks, std::string_view text, Marking&& marking, Visit&& visit) {
  using namespace line_scan;
  using Wanted = std::decay_t<Marking>;
  size_t begin = 0;
  unsigned markers = 0;
  // Hands on the line from `begin` to the line feed at `feed`.
  const auto ended = [&](size_t feed) {
    if (Wanted::kVisitsPlainLines || markers != 0) {
      visit(ScannedLine{begin, feed, true, markers});
    } else {
      marking.Pass(std::string_view(text.data() + begin, feed + 1 - begin), 1);
    }
    begin = feed + 1;
    markers = 0;
  };
  size_t at = 0;
  if constexpr (Blocks::kReadsBlocks) {
    uint64_t returnBefore = 0;  // Bit 0 set when the byte before the block is a CR.
    for (; at + kBlockReach <= text.size(); at += 64) {
      uint64_t feeds;
      uint64_t candidates;
      Blocks::Bits(text.data() + at, feeds, candidates);
      bool runFits = true;
      if constexpr (Wanted::kCrLfRuns) {
        const uint64_t returns = Blocks::Returns(text.data() + at);
        runFits = ((returns << 1 | returnBefore) & feeds) == feeds;
        returnBefore = returns >> 63;
      }
      if (candidates == 0 && markers == 0) {
        // A block inside a plain line, or one that ends only plain lines.
        if (feeds == 0) continue;
        if (runFits) {
          const size_t end = at + 64 - static_cast<size_t>(__builtin_clzll(feeds));
          if (marking.Pass(std::string_view(text.data() + begin, end - begin), static_cast<uint64_t>(__builtin_popcountll(feeds)))) {
            begin = end;
            continue;
          }
        }
      }
      for (; feeds != 0; feeds &= feeds - 1) {
        // The candidates before this line feed belong to the line it ends.
        const uint64_t before = (feeds & (0 - feeds)) - 1;
        for (uint64_t mine = candidates & before; mine != 0; mine &= mine - 1) {
          markers |= MarkersAt(text, at + static_cast<size_t>(__builtin_ctzll(mine)));
        }
        candidates &= ~before;
        ended(at + static_cast<size_t>(__builtin_ctzll(feeds)));
      }
      for (; candidates != 0; candidates &= candidates - 1) {
        markers |= MarkersAt(text, at + static_cast<size_t>(__builtin_ctzll(candidates)));
      }
    }
  }
  for (; at < text.size(); ++at) {
    if (text[at] == '\n') {
      ended(at);
    } else if (MayBeginMarker(text[at])) {
      markers |= MarkersAt(text, at);
    }
  }
  visit(ScannedLine{begin, text.size(), false, markers});
}
