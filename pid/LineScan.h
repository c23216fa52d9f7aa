#pragma once
// Finding the line feeds of a document's text and the markers in its lines.
// A file of ten million short lines spends most of its reading time here, so
// where the processor offers SSE2 (every x86-64 does) the bytes are looked at
// 16 at a time, the line feed and the markers in the same look; the bytes
// near the end of the text, and every byte elsewhere, one at a time.

#include <cstddef>
#include <string_view>

// The markers a line is classified by, as bits of ScannedLine::markers.
enum LineMarker : unsigned { kRobotKeyMarker = 1, kVersionMarker = 2, kChecksumMarker = 4 };

struct ScannedLine {
  size_t feed;       // Position of the line feed that ends the line, or the text's size.
  bool hasFeed;      // False for the text after the last line feed.
  unsigned markers;  // The markers that lie wholly before `feed`, as LineMarker bits.
};

// Scans the line that starts at `begin` of `text`.
ScannedLine ScanLine(std::string_view text, size_t begin);

// The number of line feeds in `text`.
size_t CountLineFeeds(std::string_view text);
