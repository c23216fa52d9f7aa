/*
 * Links unnamed files directly until one direct link is refused, then through the path for the
 * rest of the run; the switch is one shared atomic flag.
 */
#include "output/LinkWay.h"

bool LinkThroughPathAfter(const Result& direct) { return direct.why() == Result::Why::kRefused; }

Result LinkWay::Link(OutputFile& file, const Folder& folder, const std::string& name) {
  if (!throughPath_.load(std::memory_order_relaxed)) {
    const Result direct = file.Link(folder, name);
    if (!LinkThroughPathAfter(direct)) return direct;
    throughPath_.store(true, std::memory_order_relaxed);
  }
  return file.LinkThroughPath(folder, name);
}
