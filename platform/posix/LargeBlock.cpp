// The program's operator new: blocks of a megabyte and more are backed with
// huge pages.
//
// A freshly allocated block is otherwise filled one 4 KiB page fault at a
// time, and for a file of hundreds of megabytes those faults took longer than
// everything the document does with its bytes (1.9 s of a 240 MB file's
// conversion, against 0.2 s with huge pages). A large block is therefore
// aligned to 2 MiB and sized in whole 2 MiB pieces, so that every piece of it
// can be a huge page, and the system is told so. Replacing operator new does
// this for the document's text, its line ends and its output buffer alike,
// whatever container holds them. A system without huge pages just ignores
// the advice.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kHugePage = size_t{1} << 21;

// Below this a block would waste much of the huge page it occupies.
constexpr size_t kLarge = size_t{1} << 20;

void* Allocate(size_t size) {
  if (size >= kLarge && size <= SIZE_MAX - kHugePage) {
    const size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    if (void* block = std::aligned_alloc(kHugePage, rounded)) {
#ifdef MADV_HUGEPAGE
      ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
      return block;
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(size_t size) {
  for (;;) {
    if (void* block = Allocate(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, size_t) noexcept { std::free(block); }
