#pragma once
// The stored lines of a document. The document's whole input text is adopted
// as one buffer, and the lines that are kept are moved to its front back to
// back, so a line costs one offset instead of an allocation of its own, and
// a run of consecutive lines is one contiguous piece of memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CopyBytes.h"

class LineList {
 public:
  // Takes `text`, which holds `lineFeeds` line feeds, as the buffer that lines
  // are added from; forgets all lines. The count sizes the table of line ends
  // (a wrong one costs only its regrowth). An end takes 4 bytes while the
  // text is at most `narrowUpTo` bytes long, 8 beyond; the default is the
  // most that 4 bytes hold, a test passes less to reach the 8-byte ends.
  void Adopt(std::string&& text, size_t lineFeeds, size_t narrowUpTo = UINT32_MAX);

  // The adopted buffer, for finding the lines to add.
  const std::string& Text() const { return text_; }

  // Appends bytes [from, from + length) of the adopted buffer as the next
  // line. `from` must not lie before the end of the lines stored so far.
  // Returns the number of lines, the new one included.
  size_t Add(size_t from, size_t length) {
    if (from != used_) CopyBytes(&text_[used_], &text_[from], length);
    used_ += length;
    if (narrow_) {
      narrowEnds_.push_back(static_cast<uint32_t>(used_));
      return narrowEnds_.size();
    }
    wideEnds_.push_back(used_);
    return wideEnds_.size();
  }

  size_t Count() const { return narrow_ ? narrowEnds_.size() : wideEnds_.size(); }

  std::string_view operator[](size_t index) const {
    const size_t begin = index == 0 ? 0 : End(index - 1);
    return std::string_view(text_.data() + begin, End(index) - begin);
  }

  // The bytes of lines [first, last), back to back, without line breaks.
  std::string_view Joined(size_t first, size_t last) const;

 private:
  size_t End(size_t index) const { return narrow_ ? narrowEnds_[index] : wideEnds_[index]; }

  std::string text_;
  size_t used_ = 0;  // Bytes of the buffer holding stored lines.
  // Where each stored line ends in the buffer. 4 bytes an end halve the
  // table, the largest block of memory after the text, for every text that
  // 4 bytes can address.
  bool narrow_ = true;
  std::vector<uint32_t> narrowEnds_;
  std::vector<size_t> wideEnds_;
};
