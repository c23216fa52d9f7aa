#include "pid/LineList.h"


void LineList::Adopt(std::string&& text, size_t lineFeeds) {
  text_ = std::move(text);
  used_ = 0;
  ends_.clear();
  // A text cannot hold more lines than line feeds plus one; reserving that
  // avoids both the regrowth copies and their slack.
  ends_.reserve(lineFeeds + 1);
}

std::string_view LineList::Joined(size_t first, size_t last) const {
  if (last <= first) return {};
  const size_t begin = first == 0 ? 0 : ends_[first - 1];
  return std::string_view(text_.data() + begin, ends_[last - 1] - begin);
}
