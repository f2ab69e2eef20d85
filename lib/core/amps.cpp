#include "core/amps.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/run_memory.h"
#include "core/workers.h"

namespace ph {

namespace {

constexpr size_t kHuge = size_t{2} << 20;  // transparent huge page size

[[noreturn]] void no_memory() { throw std::invalid_argument("Not enough memory for the state"); }

// The system overcommits, so a mapping far beyond the memory a run may use would succeed and fail only
// when touched; refuse such a size up front instead.
bool beyond_machine(size_t bytes) { return bytes >= run_memory(); }

// A mapping of exactly `bytes`, aligned to a huge page so that the kernel can back it with huge pages.
void* map_aligned(size_t bytes) {
  const size_t padded = bytes + kHuge;
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
  const size_t head = aligned - start, tail = padded - head - bytes;
  if (head != 0) munmap(raw, head);
  if (tail != 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

std::vector<Amps>& spare_buffers() {
  // Room for both spare buffers up front, so that keeping one never allocates (give runs in destructors).
  // Never destroyed: a process may exit while a run on another thread still takes or gives buffers, and
  // the system reclaims the mappings anyway.
  static std::vector<Amps>* const spares = [] {
    auto* v = new std::vector<Amps>;
    v->reserve(2);
    return v;
  }();
  return *spares;
}

}  // namespace

Amps::Amps(Amps&& other) noexcept : data(std::exchange(other.data, nullptr)), count(std::exchange(other.count, 0)) {}

Amps& Amps::operator=(Amps&& other) noexcept {
  if (this != &other) {
    release();
    data = std::exchange(other.data, nullptr);
    count = std::exchange(other.count, 0);
  }
  return *this;
}

Amps::~Amps() { release(); }

void Amps::release() noexcept {
  if (data != nullptr) {
    if (count >= kMappedMin) munmap(data, count * sizeof(cplx));
    else std::free(data);
  }
  data = nullptr;
  count = 0;
}

void Amps::resize(unsigned long long n) {
  if (n == count) return;
  release();
  if (n == 0) return;
  if (n > (SIZE_MAX - kHuge) / sizeof(cplx)) no_memory();
  const size_t bytes = static_cast<size_t>(n) * sizeof(cplx);
  void* p = nullptr;
  if (n >= kMappedMin) {
    if (beyond_machine(bytes)) no_memory();
    p = map_aligned(bytes);
  } else {
    p = std::calloc(static_cast<size_t>(n), sizeof(cplx));
  }
  if (p == nullptr) no_memory();
  data = static_cast<cplx*>(p);
  count = n;
}

Amps take(unsigned long long count, bool zeroed) {
  std::vector<Amps>& spares = spare_buffers();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    if (it->count != count) continue;
    Amps found = std::move(*it);
    spares.erase(it);
    if (zeroed) zero(found);
    return found;
  }
  while (!spares.empty()) spares.pop_back();
  Amps fresh;
  fresh.resize(count);
  return fresh;
}

void give(Amps&& buffer) {
  Amps held = std::move(buffer);
  if (held.count == 0) return;
  std::vector<Amps>& spares = spare_buffers();
  if (held.count <= kSpareMax && spares.size() <= 1) spares.push_back(std::move(held));
}

void zero(Amps& buffer) {
  cplx* data = buffer.data;
  parallel(buffer.count, [data](unsigned long long b, unsigned long long e) {
    std::memset(static_cast<void*>(data + b), 0, (e - b) * sizeof(cplx));
  });
}

int spare_count() { return static_cast<int>(spare_buffers().size()); }

}  // namespace ph
