#pragma once
// Reading a PID text line by line and telling what each line is, with memory
// bounded by a fixed block size, whatever the length of the text or of one
// of its lines.
//
// The text is read into a buffer of one block. Each line that ends inside
// the buffer is handed on in place; the unfinished line at the buffer's end
// is moved to its front and the buffer is filled again behind it. A line
// that fills the whole buffer is a long line: it is read on to its end once
// to find its markers (a line's kind must be known before any of it is
// written), and read a second time, in pieces, only by a caller that wants
// its text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "pid/LineScan.h"
#include "streams/TextInput.h"
#include "system/Zeros.h"

// What a line is, by the markers it holds; the first that matches decides.
enum class LineKind { kRobotKey, kVersion, kChecksum, kParameter };

struct PidLine {
  LineKind kind;
  // A version line: whether it parses by the pattern "Pid-Version: %s", and
  // the word it names (at most kLongestVersionWord bytes of it).
  bool parsed;
  std::string_view version;
  // A line that ends inside the buffer: its text, without its line break.
  // A long line (whole is false) gives its text through LineReader::Pieces.
  bool whole;
  std::string_view text;
  // A whole line followed by CR LF: the two bytes right after its text.
  bool crLf = false;
};

// A version word is kept up to this length. A longer one names no version
// that can be written, so it is refused all the same.
constexpr size_t kLongestVersionWord = size_t{1} << 16;

// Takes the version word of `line` the way the pattern "Pid-Version: %s" is
// scanned: "Pid-Version:" at the very start, any white space, then a word of
// anything but white space. Fed a line in pieces, from its first byte on.
class VersionWord {
 public:
  void Feed(std::string_view piece);
  void Reset() {
    state_ = kPrefix;
    matched_ = 0;
    word_.clear();
  }
  // Whether a word was obtained; it is then word().
  bool parsed() const { return state_ == kWord || state_ == kDone; }
  const std::string& word() const { return word_; }

 private:
  enum State { kPrefix, kBlanks, kWord, kDone, kFailed };
  State state_ = kPrefix;
  size_t matched_ = 0;  // Bytes of "Pid-Version:" matched so far.
  std::string word_;
};

class LineReader {
 public:
  // 256 KiB: large enough that a read costs little next to its bytes, small
  // enough to stay in the processor's cache while its lines are looked at.
  static constexpr size_t kBlockSize = size_t{1} << 18;
  // The smallest block: a marker that began in the last block must still
  // fit beside a byte of the next.
  static constexpr size_t kSmallestBlock = 2 * line_scan::kVersion.size();
  // Runs of zero bytes the input knows without reading them are passed over
  // from this length on: shorter ones are read like any text.
  static constexpr uint64_t kSkippedZeros = uint64_t{1} << 16;

  // Reads `in` from its read position, in blocks of `blockSize` bytes, or
  // in one smaller block where `in` tells it is shorter.
  explicit LineReader(TextInput& in, size_t blockSize = kBlockSize);

  // Calls `visit(const PidLine&)` for each line, in order: the text after
  // the last line feed is a line too, even when empty. A line feed ends a
  // line and a carriage return right before it is dropped. Stops at a read
  // error (in.bad()); whatever `visit` throws ends the reading.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    ForEach(visit, [] {});
  }

  // Like ForEach, and calls `release()` whenever the buffer is about to
  // change, and at the end: until then, the text of the lines visited since
  // the last call stays where it is.
  template <typename Visit, typename Release>
  void ForEach(Visit&& visit, Release&& release) {
    WithFastestBlocks([&](auto blocks) { Run(blocks, EveryLine{}, visit, release); });
  }

  // Like ForEach with `release`, and offers runs of lines that hold no
  // marker and each end with CR LF to `bulk(std::string_view lines, uint64_t
  // count)` first, their line breaks included; lines it takes (it returns
  // true) are not visited one by one. Not every such run is offered.
  template <typename Visit, typename Release, typename Bulk>
  void ForEach(Visit&& visit, Release&& release, Bulk&& bulk) {
    WithFastestBlocks([&](auto blocks) { Run(blocks, CrLfRuns<Bulk>{bulk}, visit, release); });
  }

  // Like ForEach, but only lines that hold a marker are visited: the others
  // are only counted, in PlainLines(), which is much faster for a text of
  // many short lines.
  template <typename Visit>
  void ForEachMarked(Visit&& visit) {
    const auto release = [] {};
    WithFastestBlocks([&](auto blocks) { Run(blocks, CountedPlainLines{plain_}, visit, release); });
  }

  // The lines without a marker counted by ForEachMarked so far.
  uint64_t PlainLines() const { return plain_; }

  // Inside `visit`, for a long line: calls `piece(std::string_view)` for the
  // parts of its text in order, reading them again, and `zeros(uint64_t
  // count)` for the runs of zero bytes the input knows without reading
  // them (TextInput::ZerosAt). A text that no longer holds the line makes
  // the input fail().
  template <typename Piece, typename Zeros>
  void Pieces(Piece&& piece, Zeros&& zeros);

  // Like Pieces, with the zero bytes handed to `piece` as well.
  template <typename Piece>
  void Pieces(Piece&& piece) {
    Pieces(piece, [&](uint64_t count) {
      WriteZerosThrough(count, [&](std::string_view zeros) {
        piece(zeros);
        return true;
      });
    });
  }

  // The length of the text, once ForEach reached its end.
  uint64_t Length() const { return base_ + end_; }

 private:
  // The markings of ForEach with `bulk` and of ForEachMarked (see
  // pid/LineScan.h).
  template <typename Bulk>
  struct CrLfRuns {
    static constexpr bool kVisitsPlainLines = true;
    static constexpr bool kCrLfRuns = true;
    Bulk& bulk;
    bool Pass(std::string_view lines, uint64_t count) { return bulk(lines, count); }
  };
  struct CountedPlainLines {
    static constexpr bool kVisitsPlainLines = false;
    static constexpr bool kCrLfRuns = false;
    uint64_t& plain;
    bool Pass(std::string_view, uint64_t count) {
      plain += count;
      return true;
    }
  };

  // Reads the text on, visiting the lines `marking` wants.
  template <typename Blocks, typename Marking, typename Visit, typename Release>
  void Run(Blocks blocks, Marking marking, Visit& visit, Release& release);
  // The line [begin, end) of the buffer, its line feed at end when `feed`.
  PidLine Whole(size_t begin, size_t end, bool feed, unsigned markers) {
    const bool crLf = feed && end > begin && buffer_[end - 1] == '\r';
    if (crLf) --end;
    const std::string_view text(buffer_.get() + begin, end - begin);
    if (markers == 0) return PidLine{LineKind::kParameter, false, {}, true, text, crLf};
    return Marked(text, markers);
  }
  // A line that holds a marker.
  PidLine Marked(std::string_view text, unsigned markers);
  // Reads the long line that fills the buffer on to its end; `markers` are
  // those found in the buffer. Leaves the buffer holding what follows it.
  PidLine ReadLongLine(unsigned markers);
  // After a long line was visited: the buffer again holds what follows it.
  void ResumeAfterLongLine();
  // Reads until the buffer is full or the text ends.
  void Fill();

  TextInput& in_;
  size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0;      // The first byte of the buffer not yet handed on.
  size_t end_ = 0;      // The end of the bytes in the buffer.
  uint64_t base_ = 0;   // Where in the text the buffer's first byte stands.
  bool atEnd_ = false;  // The text ended, or could not be read on.
  VersionWord version_;  // The word of the version line at hand.
  // The long line being visited: where its text stands, and where the text
  // after its line feed begins.
  uint64_t longStart_ = 0;
  uint64_t longLength_ = 0;
  uint64_t longNext_ = 0;
  bool longFeed_ = false;
  bool longReadAgain_ = false;
  uint64_t plain_ = 0;
};

template <typename Blocks, typename Marking, typename Visit, typename Release>
void LineReader::Run(Blocks blocks, Marking marking, Visit& visit, Release& release) {
  // The line [begin, end) of the buffer, handed on, or passed where the
  // marking does not want it: the scan passes the plain lines that end in
  // the buffer itself, and this is the text after the last line feed.
  const auto hand = [&](size_t begin, size_t end, bool feed, unsigned markers) {
    if (!Marking::kVisitsPlainLines && markers == 0) {
      marking.Pass(std::string_view(buffer_.get() + begin, end - begin), 1);
    } else {
      visit(Whole(begin, end, feed, markers));
    }
  };
  Fill();
  for (;;) {
    if (in_.bad()) {
      release();
      return;
    }
    // Every line that ends in the buffer is handed on; the unfinished one
    // at its end waits for more of the text.
    size_t rest = pos_;
    unsigned restMarkers = 0;
    const std::string_view window(buffer_.get() + pos_, end_ - pos_);
    ScanLines(blocks, window, marking, [&](const ScannedLine& line) {
      if (line.hasFeed) {
        hand(pos_ + line.begin, pos_ + line.feed, true, line.markers);
      } else {
        rest = pos_ + line.begin;
        restMarkers = line.markers;
      }
    });
    if (atEnd_) {
      if (!in_.bad()) hand(rest, end_, false, restMarkers);
      release();
      return;
    }
    release();
    if (rest > 0 || end_ < capacity_) {
      std::memmove(buffer_.get(), buffer_.get() + rest, end_ - rest);
      base_ += rest;
      end_ -= rest;
      pos_ = 0;
      Fill();
      continue;
    }
    const PidLine line = ReadLongLine(restMarkers);
    if (in_.bad()) return;
    if (Marking::kVisitsPlainLines || line.kind != LineKind::kParameter) {
      visit(line);
    } else {
      marking.Pass({}, 1);  // Its text is no longer in the buffer.
    }
    // A long line without a line feed was the last.
    if (!longFeed_) return;
    ResumeAfterLongLine();
  }
}

template <typename Piece, typename Zeros>
void LineReader::Pieces(Piece&& piece, Zeros&& zeros) {
  longReadAgain_ = true;
  in_.Seek(longStart_);
  uint64_t at = longStart_;
  for (uint64_t left = longLength_; left > 0;) {
    const uint64_t known = std::min(in_.ZerosAt(at), left);
    if (known >= kSkippedZeros) {
      zeros(known);
      left -= known;
      at += known;
      in_.Seek(at);
      continue;
    }
    const size_t asked = left < capacity_ ? static_cast<size_t>(left) : capacity_;
    const size_t got = in_.Read(buffer_.get(), asked);
    if (got == 0) {
      in_.Fail();
      return;
    }
    piece(std::string_view(buffer_.get(), got));
    left -= got;
    at += got;
  }
}
