// Transparent huge pages for large buffers that are written once from front to back: on a machine whose
// kernel hands them out on request only ("madvise"), a 2 MiB page spares 511 faults of 4 KiB pages, each of
// them dear in a virtual machine. Advice only: nothing changes when the kernel declines.
#pragma once

#include <cstddef>

namespace ph {

// Buffers from this size on are worth the advice.
inline constexpr size_t kHugeAdviceMin = size_t{4} << 20;

// Asks for huge pages on the whole 2 MiB pages inside [p, p + bytes); best before the first touch.
void advise_huge(void* p, size_t bytes);

}  // namespace ph
