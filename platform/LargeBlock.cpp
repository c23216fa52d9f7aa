#include "platform/LargeBlock.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{1} << 21;

// Below this a block has too few pages for the advice to pay for its call.
constexpr size_t kWorthAdvising = size_t{8} << 20;

}  // namespace

void AdviseLargeBlock(const void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  if (size < kWorthAdvising) return;
  // Only the pieces lying wholly inside the block: the advice must never
  // reach memory that belongs to anything else.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}
