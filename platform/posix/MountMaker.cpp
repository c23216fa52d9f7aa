#include "platform/posix/MountMaker.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

namespace {

// Whether `type` is FUSE's: "fuse", "fuseblk" or "fuse.<program>".
bool IsFuse(const std::string& type) { return type == "fuse" || type == "fuseblk" || type.compare(0, 5, "fuse.") == 0; }

// The user_id=N among a mount's comma-separated super options; 0 where
// there is none.
uid_t UserIdIn(const std::string& options) {
  for (size_t from = 0; from <= options.size();) {
    size_t to = options.find(',', from);
    if (to == std::string::npos) to = options.size();
    const std::string option = options.substr(from, to - from);
    unsigned long id = 0;
    char rest = 0;
    if (std::sscanf(option.c_str(), "user_id=%lu%c", &id, &rest) == 1) return static_cast<uid_t>(id);
    from = to + 1;
  }
  return 0;
}

// The makers of the devices in /proc/self/mountinfo whose maker is not
// root, into `makers`: a line is "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS
// [TAGS...] - TYPE SOURCE SUPER-OPTIONS". False where the table cannot be
// read (no /proc).
bool ReadMakers(std::unordered_map<dev_t, uid_t>& makers) {
  std::ifstream table("/proc/self/mountinfo");
  if (!table) return false;
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, field;
    fields >> id >> parent >> device;
    unsigned major = 0, minor = 0;
    if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2) continue;
    while (fields >> field && field != "-") {
    }
    std::string type, source, options;
    if (!(fields >> type >> source >> options) || !IsFuse(type)) continue;
    const uid_t maker = UserIdIn(options);
    if (maker != 0) makers[makedev(major, minor)] = maker;
  }
  return true;
}

}  // namespace

uid_t MountMaker(dev_t device) {
  static std::mutex mutex;
  static std::unordered_map<dev_t, uid_t> known;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.find(device);
  if (found != known.end()) return found->second;
  // A device not seen before: the table as it is now, for this device and
  // any others in it not yet known. Without a table (no /proc) nothing is
  // kept, and the next device asks again.
  std::unordered_map<dev_t, uid_t> makers;
  if (!ReadMakers(makers)) return 0;
  for (const auto& [made, maker] : makers) known.emplace(made, maker);
  return known.emplace(device, 0).first->second;
}
