/*
 * Turns environment variables into two sets of values. read_start_settings overwrites the shared,
 * mutable block behind settings() and forces many fields into range; check_start_settings then
 * judges two fields that were left unclamped, so it belongs after the reading. first_use() instead
 * builds a constant set on its first call. Both go through the env_ helpers, which use the
 * fallback only for an unset variable and otherwise parse a leading number, ignoring whatever
 * follows it.
 */
#include "core/settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "numtext/numtext.h"

namespace ph {

Settings& settings() {
  // Built on the first call, which the language makes thread-safe; later writes to the fields get
  // no such protection.
  static Settings block;
  return block;
}

// Reads " -12abc" as -12 and text without leading digits as 0. Values beyond 64 bits stick at the
// nearest end of the range.
int64_t parse_leading_int(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a next
    // digit of 7 still fits, while 8 saturates; with a minus sign that gives the minimum, which is
    // exactly the number written.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) saturated = true;
    if (!saturated) value = value * 10 + digit;
  }
  if (saturated) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return negative ? -value : value;
}

double parse_leading_real(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t len = 0;
  const double v = parse_double_prefix(std::string_view(text).substr(i), &len);
  // No number at the start gives 0.0, matching the integer parser.
  return len == 0 ? 0.0 : v;
}

namespace {
const char* lookup(const char* name) { return std::getenv(name); }

// Clamps where a plain cast could change the value entirely: 4294967296 becomes the largest int,
// not 0.
int clamp_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

// A variable set to the empty string still counts as present.
bool env_present(const char* name) { return lookup(name) != nullptr; }

int64_t env_int64(const char* name, int64_t fallback) {
  const char* v = lookup(name);
  return v ? parse_leading_int(v) : fallback;
}

int env_int(const char* name, int fallback) {
  const char* v = lookup(name);
  return v ? clamp_int(parse_leading_int(v)) : fallback;
}

double env_real(const char* name, double fallback) {
  const char* v = lookup(name);
  return v ? parse_leading_real(v) : fallback;
}

// Any nonzero leading integer means true, so "-1" is on; a word such as "true" has no digits and
// reads as 0, hence off.
bool env_flag(const char* name, bool fallback) {
  const char* v = lookup(name);
  return v ? parse_leading_int(v) != 0 : fallback;
}

// Each current field serves as its own fallback, so unset variables leave the block as it was,
// including values stored before this call.
void read_start_settings() {
  Settings& s = settings();
  s.clifford_min = env_int("PH_CLIFFORD_MIN", s.clifford_min);
  s.clifford_rahmen = env_flag("PH_CLIFFORD_RAHMEN", s.clifford_rahmen);
  s.gpu_pairs = env_flag("PH_GPU_PAIRS", s.gpu_pairs);
  s.gpu_pair_cost = env_real("PH_GPU_PAIR_COST", s.gpu_pair_cost);
  s.gpu_pair_penalty = env_real("PH_GPU_PAIR_PENALTY", s.gpu_pair_penalty);
  s.gpu_pair_margin = env_real("PH_GPU_PAIR_MARGIN", s.gpu_pair_margin);
  // Once true, the mark stays true even if the variable is absent at a later reading.
  s.gpu_pair_penalty_set = s.gpu_pair_penalty_set || env_present("PH_GPU_PAIR_PENALTY");
  s.gpu_pair_margin_set = s.gpu_pair_margin_set || env_present("PH_GPU_PAIR_MARGIN");
  s.gpu_pair_diag_min = env_int("PH_GPU_PAIR_DIAG_MIN", s.gpu_pair_diag_min);
  s.kette_min = env_int("PH_KETTE_MIN", s.kette_min);
  s.kette_bond = env_int64("PH_KETTE_BOND", s.kette_bond);
  s.kette_limit_s = env_real("PH_KETTE_LIMIT_S", s.kette_limit_s);
  s.kette_early = env_int("PH_KETTE_EARLY", s.kette_early);
  if (env_present("PH_KETTE_EARLY_LOG2")) {
    s.kette_early_log2 = env_int("PH_KETTE_EARLY_LOG2", s.kette_early_log2);
    s.kette_early_log2_set = true;
  }
  s.kette_scharf = env_flag("PH_KETTE_SCHARF", s.kette_scharf);
  s.pauli_k_z = env_int("PH_PAULI_K_Z", s.pauli_k_z);
  s.split_min = env_int("PH_SPLIT_MIN", s.split_min);
  s.split_half = env_int("PH_SPLIT_HALF", s.split_half);
  s.split_bridges = env_int("PH_SPLIT_BRIDGES", s.split_bridges);
  s.pauli_k_samples = env_int("PH_PAULI_K_SAMPLES", s.pauli_k_samples);
  s.rahmen = env_flag("PH_RAHMEN", s.rahmen);
  s.rahmen_k = env_int("PH_RAHMEN_K", s.rahmen_k);
  s.rahmen_sched = env_int("PH_RAHMEN_SCHED", s.rahmen_sched);
  s.rahmen_defer = env_flag("PH_RAHMEN_DEFER", s.rahmen_defer);
  s.rahmen_batch_k = env_int("PH_RAHMEN_BATCH_K", s.rahmen_batch_k);
  s.rahmen_fast_s = env_real("PH_RAHMEN_FAST_S", s.rahmen_fast_s);
  s.rahmen_kette_s = env_real("PH_RAHMEN_KETTE_S", s.rahmen_kette_s);
  s.rahmen_limit_s = env_real("PH_RAHMEN_LIMIT_S", s.rahmen_limit_s);
  s.rahmen_order = env_int("PH_RAHMEN_ORDER", s.rahmen_order);
  s.rahmen_first = env_flag("PH_RAHMEN_FIRST", s.rahmen_first);

  // Values taken as read must still stay where the methods are safe: these bound exponents of memory
  // (2^k terms, 2^k-amplitude batches) and shift counts, so they are kept in a range that cannot
  // overflow or ask for more memory than the dense limit allows.
  s.pauli_k_z = std::clamp(s.pauli_k_z, 0, 24);
  s.pauli_k_samples = std::clamp(s.pauli_k_samples, 0, 24);
  s.rahmen_batch_k = std::clamp(s.rahmen_batch_k, 0, 24);
  s.split_half = std::clamp(s.split_half, 1, 30);
  s.split_bridges = std::clamp(s.split_bridges, 0, 16);
  s.kette_early_log2 = std::clamp(s.kette_early_log2, 0, 62);
  s.kette_bond = std::clamp<int64_t>(s.kette_bond, 0, int64_t{1} << 16);
  s.gpu_pair_diag_min = std::clamp(s.gpu_pair_diag_min, 0, 64);
  s.kette_min = std::clamp(s.kette_min, 0, 64);
  s.kette_early = std::clamp(s.kette_early, 0, 64);
  s.split_min = std::clamp(s.split_min, 0, 64);
  // Infinity and NaN are replaced by fixed numbers, not by the field's earlier value. A clamp
  // would not help with NaN, since its comparisons are all false.
  auto finite_or = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
  s.rahmen_fast_s = finite_or(s.rahmen_fast_s, 0.02);
  s.rahmen_kette_s = finite_or(s.rahmen_kette_s, 0.25);
  s.rahmen_limit_s = finite_or(s.rahmen_limit_s, 10.0);
  s.kette_limit_s = finite_or(s.kette_limit_s, 20.0);
}

int check_start_settings() {
  const Settings& s = settings();
  // The cast folds both bounds into one test: -1 becomes a huge unsigned number and fails like 31
  // does, leaving 0 to 30 as accepted values.
  if (static_cast<unsigned>(s.rahmen_k) > 30u) return 3;
  if (s.clifford_min < 1 || s.clifford_min > 61) return 3;
  return 0;
}

const FirstUse& first_use() {
  // The lambda runs once, even when several threads arrive together; changes to the environment
  // after that have no effect here.
  static const FirstUse values = [] {
    FirstUse f;
    // Only the exact text "0" switches this off. Unlike with env_flag, "00" or an empty value
    // leaves it on.
    if (const char* k = std::getenv("PH_KLEIN")) f.klein = std::string(k) != "0";
    // The outcome table of small-group mode has 2^bits entries; keep it a table, not a memory bomb.
    f.klein_bits = std::clamp(env_int("PH_KLEIN_BITS", f.klein_bits), 0, 20);
    f.produkt = env_flag("PH_PRODUKT", f.produkt);
    f.produkt_min = std::clamp(env_int("PH_PRODUKT_MIN", f.produkt_min), 0, 64);
    f.keep_diagonal = env_present("PH_KEEP_DIAGONAL");
    f.gpu_profile = env_present("PH_GPU_PROFILE");
    f.sparse_gpu = std::max<int64_t>(env_int64("PH_SPARSE_GPU", f.sparse_gpu), 0);
    f.gpu_gd = env_flag("PH_GPU_GD", f.gpu_gd);
    f.gpu_plan = env_int("PH_GPU_PLAN", f.gpu_plan);
    f.gpu_unterwegs = std::max(env_int("PH_GPU_UNTERWEGS", f.gpu_unterwegs), 1);
    f.rahmen_tree = env_present("PH_RAHMEN_TREE");
    return f;
  }();
  return values;
}

}  // namespace ph
