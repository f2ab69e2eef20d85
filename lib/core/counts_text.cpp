/*
 * Turns 64-bit shot words into the text of a counts object. append_counts() sorts the words so
 * that equal ones stand together, then walks the runs twice: once to add up the exact length, once
 * to write. Both walks must agree on the length of every entry, because the buffer is sized from
 * the first.
 */
#include "core/counts_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/huge_pages.h"

namespace ph {

namespace {

constexpr size_t kTailRoom = 4096;

// Each byte value as eight characters, most significant bit first.
const std::array<std::array<char, 8>, 256>& bits_table() {
  // Built on the first call; C++ makes the initialization of a local static thread-safe.
  static const auto table = [] {
    std::array<std::array<char, 8>, 256> t{};
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k) t[b][k] = ((b >> (7 - k)) & 1) ? '1' : '0';
    return t;
  }();
  return table;
}

int decimal_digits(uint64_t v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}

// Fills from the right, so `digits` must be decimal_digits(v): fewer would cut leading digits,
// more would pad with zeros.
char* write_decimal(char* p, uint64_t v, int digits) {
  for (int k = digits - 1; k >= 0; --k) {
    p[k] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return p + digits;
}

}  // namespace

void sort_words(std::vector<uint64_t>& words) {
  const size_t n = words.size();
  if (n < 4096) {
    std::sort(words.begin(), words.end());
    return;
  }
  // A byte with no bit set here is the same in all words, so its pass can be skipped.
  uint64_t differ = 0;
  for (uint64_t w : words) differ |= w ^ words[0];
  std::vector<uint64_t> spare(n);
  uint64_t* from = words.data();
  uint64_t* to = spare.data();
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xFF) == 0) continue;
    size_t start[256] = {};
    for (size_t i = 0; i < n; ++i) ++start[(from[i] >> shift) & 0xFF];
    size_t sum = 0;
    // Turns counts into start offsets: 3, 0, 2 become 0, 3, 3.
    for (size_t& s : start) {
      const size_t c = s;
      s = sum;
      sum += c;
    }
    // Going left to right keeps equal bytes in the order of the earlier passes, which the sort
    // depends on.
    for (size_t i = 0; i < n; ++i) to[start[(from[i] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  // After an odd number of passes the result lies in `spare`.
  if (from != words.data()) std::memcpy(words.data(), from, n * sizeof(uint64_t));
}

uint64_t append_counts(std::string& out, std::vector<uint64_t>& shots, int qubits) {
  const size_t key_bytes = static_cast<size_t>(std::clamp(qubits, 0, 64));
  sort_words(shots);
  const size_t n = shots.size();
  // First pass: the exact length (a quote, the key, a quote, a colon and the count; commas between).
  uint64_t distinct = 0;
  size_t length = 0;
  for (size_t i = 0; i < n;) {
    size_t k = i + 1;
    while (k < n && shots[k] == shots[i]) ++k;
    // Five qubits seen 12 times take 5 + 3 + 2 = 10 characters.
    length += key_bytes + 3 + static_cast<size_t>(decimal_digits(k - i));
    ++distinct;
    i = k;
  }
  if (distinct > 1) length += distinct - 1;
  const size_t at = out.size();
  // Room for the rest of the answer too, so that its last keys never move the whole text again.
  out.reserve(at + length + kTailRoom);
  // Comes before resize(), which is the first to write to this room.
  if (length >= kHugeAdviceMin) advise_huge(out.data() + at, length);
  out.resize(at + length);
  char* p = out.data() + at;
  const auto& bits = bits_table();
  for (size_t i = 0; i < n;) {
    size_t k = i + 1;
    while (k < n && shots[k] == shots[i]) ++k;
    if (i > 0) *p++ = ',';
    char key[64];
    for (int byte = 0; byte < 8; ++byte) std::memcpy(key + 8 * byte, bits[(shots[i] >> (8 * (7 - byte))) & 0xFF].data(), 8);
    *p++ = '"';
    std::memcpy(p, key + 64 - key_bytes, key_bytes);
    p += key_bytes;
    *p++ = '"';
    *p++ = ':';
    p = write_decimal(p, k - i, decimal_digits(k - i));
    i = k;
  }
  return distinct;
}

}  // namespace ph
