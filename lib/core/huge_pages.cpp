/*
 * Asks Linux for huge pages on a buffer's whole 2 MiB blocks.
 */
#include "core/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace ph {

void advise_huge(void* p, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // Start rounds up, end down: 4 MiB at address 3 MiB leaves 4 to 6 MiB.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace ph
