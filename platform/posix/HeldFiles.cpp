#include "platform/posix/HeldFiles.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

// How many files may be held open at once: an unnamed output until it is
// linked, a batch after it was written; a replaced file until the run lets
// go of it. The soft limit on descriptors is raised towards the hard one
// first (the usual soft limit, 1024, is below two batches); half of them are
// left for inputs, named outputs and the rest. None where /proc is missing,
// as linking an unnamed file without privileges goes through its entry
// there (and a replaced file is then simply not held).
size_t HeldFileBudget() {
  if (::access("/proc/self/fd", X_OK) != 0) return 0;  // The kernel's own folder: no user's name.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 16);
  if (limit.rlim_cur < wanted) {
    const struct rlimit raised = {wanted, limit.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit.rlim_cur = wanted;
  }
  const rlim_t open = std::min<rlim_t>(limit.rlim_cur, rlim_t{1} << 16);
  return open > 256 ? static_cast<size_t>((open - 128) / 2) : 0;
}

}  // namespace

bool HeldFiles::Reserve() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (budget_ == kUnknown) budget_ = HeldFileBudget();
  if (reserved_ >= budget_) return false;
  ++reserved_;
  return true;
}

void HeldFiles::Return() {
  std::lock_guard<std::mutex> lock(mutex_);
  --reserved_;
}
