#pragma once
// The stored lines of a document. The document's whole input text is adopted
// as one buffer, and the lines that are kept are moved to its front back to
// back, so a line costs one offset instead of an allocation of its own, and
// a run of consecutive lines is one contiguous piece of memory.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CopyBytes.h"

class LineList {
 public:
  // Takes `text`, which holds `lineFeeds` line feeds, as the buffer that lines
  // are added from; forgets all lines. The count sizes the table of line ends
  // (a wrong one costs only its regrowth).
  void Adopt(std::string&& text, size_t lineFeeds);

  // The adopted buffer, for finding the lines to add.
  const std::string& Text() const { return text_; }

  // Appends bytes [from, from + length) of the adopted buffer as the next
  // line. `from` must not lie before the end of the lines stored so far.
  // Returns the number of lines, the new one included.
  size_t Add(size_t from, size_t length) {
    if (from != used_) CopyBytes(&text_[used_], &text_[from], length);
    used_ += length;
    ends_.push_back(used_);
    return ends_.size();
  }

  size_t Count() const { return ends_.size(); }

  std::string_view operator[](size_t index) const {
    const size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_.data() + begin, ends_[index] - begin);
  }

  // The bytes of lines [first, last), back to back, without line breaks.
  std::string_view Joined(size_t first, size_t last) const;

 private:
  std::string text_;
  size_t used_ = 0;  // Bytes of the buffer holding stored lines.
  std::vector<size_t> ends_;
};
