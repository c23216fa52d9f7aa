/*
 * Keeps a count, per file keyed by device and inode and guarded by one mutex, of the names this
 * process took, and judges a later look against it.
 */
#include "system/OwnNames.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex names;
// The files this process took names from, and how many it took from each.
std::map<std::pair<uint64_t, uint64_t>, uint64_t>& Taken() {
  static std::map<std::pair<uint64_t, uint64_t>, uint64_t> taken;
  return taken;
}

}  // namespace

void NoteOwnNameTaken(const FileId& id) {
  const std::lock_guard<std::mutex> lock(names);
  ++Taken()[{id.device, id.inode}];
}

bool OnlyOwnNamesChanged(const FileId& id, const FileState& was, const FileState& now) {
  // A file with one name, a grown link count, or changed length or content time never qualifies;
  // links falling from 3 to 1 pass with two names taken, fail with one.
  if (was.links < 2 || now.links > was.links || now.size != was.size || now.modified != was.modified ||
      now.modifiedPart != was.modifiedPart) {
    return false;
  }
  uint64_t taken = 0;
  {
    const std::lock_guard<std::mutex> lock(names);
    const auto found = Taken().find({id.device, id.inode});
    if (found != Taken().end()) taken = found->second;
  }
  return taken > 0 && was.links - now.links <= taken;
}
