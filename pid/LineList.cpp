#include "pid/LineList.h"

void LineList::Adopt(std::string&& text, size_t lineFeeds, size_t narrowUpTo) {
  text_ = std::move(text);
  used_ = 0;
  narrow_ = text_.size() <= narrowUpTo;
  // Both tables lose their old memory; only the one in use gets new memory.
  std::vector<uint32_t>().swap(narrowEnds_);
  std::vector<size_t>().swap(wideEnds_);
  // A text cannot hold more lines than line feeds plus one; reserving that
  // avoids both the regrowth copies and their slack.
  if (narrow_) {
    narrowEnds_.reserve(lineFeeds + 1);
  } else {
    wideEnds_.reserve(lineFeeds + 1);
  }
}

std::string_view LineList::Joined(size_t first, size_t last) const {
  if (last <= first) return {};
  const size_t begin = first == 0 ? 0 : End(first - 1);
  return std::string_view(text_.data() + begin, End(last - 1) - begin);
}
