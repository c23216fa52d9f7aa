#include "pid/LineReader.h"

#include <algorithm>

#include "system/Ascii.h"

namespace {

LineKind KindOf(unsigned markers) {
  if (markers & kRobotKeyMarker) return LineKind::kRobotKey;
  if (markers & kVersionMarker) return LineKind::kVersion;
  if (markers & kChecksumMarker) return LineKind::kChecksum;
  return LineKind::kParameter;
}

}  // namespace

void VersionWord::Feed(std::string_view piece) {
  constexpr std::string_view kPattern = "Pid-Version:";
  size_t at = 0;
  while (at < piece.size()) {
    switch (state_) {
      case kPrefix:
        if (piece[at] != kPattern[matched_]) {
          state_ = kFailed;
          break;
        }
        ++at;
        if (++matched_ == kPattern.size()) state_ = kBlanks;
        break;
      case kBlanks:
        while (at < piece.size() && IsSpace(piece[at])) ++at;
        if (at < piece.size()) state_ = kWord;
        break;
      case kWord: {
        size_t end = at;
        while (end < piece.size() && !IsSpace(piece[end])) ++end;
        const size_t room = kLongestVersionWord - word_.size();
        word_.append(piece.data() + at, std::min(end - at, room));
        at = end;
        if (at < piece.size()) state_ = kDone;
        break;
      }
      case kDone:
      case kFailed:
        return;
    }
  }
}

namespace {

// A block, or less for a text known to be shorter: one byte more than the
// text, so that its first reading meets its end.
size_t BufferSize(size_t blockSize, uint64_t textSize) {
  const size_t block = std::max(blockSize, LineReader::kSmallestBlock);
  if (textSize >= block) return block;
  return std::max(static_cast<size_t>(textSize) + 1, LineReader::kSmallestBlock);
}

}  // namespace

LineReader::LineReader(TextInput& in, size_t blockSize)
    : in_(in), capacity_(BufferSize(blockSize, in.SizeHint())), buffer_(new char[capacity_]) {}

void LineReader::Fill() {
  while (end_ < capacity_ && !atEnd_) {
    const size_t got = in_.Read(buffer_.get() + end_, capacity_ - end_);
    if (got == 0) atEnd_ = true;
    end_ += got;
  }
}

PidLine LineReader::Marked(std::string_view text, unsigned markers) {
  const LineKind kind = KindOf(markers);
  if (kind != LineKind::kVersion) return PidLine{kind, false, {}, true, text};
  version_.Reset();
  version_.Feed(text);
  return PidLine{kind, version_.parsed(), version_.word(), true, text};
}

PidLine LineReader::ReadLongLine(unsigned markers) {
  // A marker that began in the bytes already looked at ends at most this
  // many bytes into the next ones.
  constexpr size_t kKeep = line_scan::kVersion.size() - 1;
  longStart_ = base_;
  version_.Reset();
  version_.Feed(std::string_view(buffer_.get(), end_));
  char last = buffer_[end_ - 1];
  uint64_t length = end_;
  longFeed_ = false;
  for (;;) {
    std::memmove(buffer_.get(), buffer_.get() + end_ - kKeep, kKeep);
    base_ += end_ - kKeep;
    end_ = kKeep;
    // A hole the input knows of is passed over unread: its zero bytes hold
    // no line feed and no marker, and a version word takes them only up to
    // its longest length. The bytes kept before the next ones are zeros then.
    const uint64_t zeros = in_.ZerosAt(base_ + kKeep);
    if (zeros >= kSkippedZeros) {
      static const std::string kWordOfZeros(kLongestVersionWord + 1, '\0');
      version_.Feed(std::string_view(kWordOfZeros.data(), static_cast<size_t>(std::min<uint64_t>(zeros, kWordOfZeros.size()))));
      last = '\0';
      length += zeros;
      base_ += zeros;
      std::memset(buffer_.get(), 0, kKeep);
      in_.Seek(base_ + kKeep);
    }
    Fill();
    const std::string_view fresh(buffer_.get() + kKeep, end_ - kKeep);
    const size_t feed = fresh.find('\n');
    const size_t upTo = feed == std::string_view::npos ? fresh.size() : feed;
    markers |= line_scan::MarkersIn(std::string_view(buffer_.get(), kKeep + upTo));
    version_.Feed(fresh.substr(0, upTo));
    if (upTo > 0) last = fresh[upTo - 1];
    length += upTo;
    if (feed != std::string_view::npos) {
      longFeed_ = true;
      pos_ = kKeep + feed + 1;
      break;
    }
    if (atEnd_) {
      pos_ = end_;
      break;
    }
  }
  longLength_ = length - (longFeed_ && last == '\r' ? 1 : 0);
  longNext_ = longStart_ + length + 1;
  longReadAgain_ = false;
  const LineKind kind = KindOf(markers);
  return PidLine{kind, kind == LineKind::kVersion && version_.parsed(), version_.word(), false, {}};
}

void LineReader::ResumeAfterLongLine() {
  if (!longReadAgain_) return;
  in_.Seek(longNext_);
  base_ = longNext_;
  pos_ = 0;
  end_ = 0;
  atEnd_ = false;
  Fill();
}
