// The library's PH_* environment settings. Start settings live in one block that ph_start fills while no
// worker pool exists (read only under the API lock afterwards); first-use and every-use settings are read
// through the helpers below by the code that needs them.
#pragma once

#include <cstdint>
#include <string>

namespace ph {

struct Settings {
  int clifford_min = 25;
  bool clifford_rahmen = true;
  bool gpu_pairs = true;
  double gpu_pair_cost = 1.0;
  double gpu_pair_penalty = 1.24;
  double gpu_pair_margin = 0.9;
  bool gpu_pair_penalty_set = false;  // PH_GPU_PAIR_PENALTY was present at start
  bool gpu_pair_margin_set = false;   // PH_GPU_PAIR_MARGIN was present at start
  int gpu_pair_diag_min = 18;
  int kette_min = 32;
  int64_t kette_bond = 256;
  double kette_limit_s = 20.0;
  int kette_early = 25;
  int kette_early_log2 = 6;
  bool kette_early_log2_set = false;  // PH_KETTE_EARLY_LOG2 was present at start
  bool kette_scharf = true;
  int pauli_k_z = 20;
  int split_min = 32;
  int split_half = 20;
  int split_bridges = 4;
  int pauli_k_samples = 20;
  bool rahmen = true;
  int rahmen_k = 24;
  int rahmen_sched = 1;
  bool rahmen_defer = false;
  int rahmen_batch_k = 10;
  double rahmen_fast_s = 0.02;
  double rahmen_kette_s = 0.25;
  double rahmen_limit_s = 10.0;
  int rahmen_order = 1;
  bool rahmen_first = false;
};

// The start settings in force (defaults until ph_start reads the environment).
Settings& settings();

// Reads every start setting present in the environment into settings(), in table order.
void read_start_settings();

// ph_start's range test: 0 when the start settings are usable, 3 otherwise.
int check_start_settings();

// Readers of one variable by kind; `fallback` when the variable is absent.
int env_int(const char* name, int fallback);
int64_t env_int64(const char* name, int64_t fallback);
double env_real(const char* name, double fallback);
bool env_flag(const char* name, bool fallback);
bool env_present(const char* name);

// Parsers of a setting's text, exposed for tests: the leading number, 0 when there is none; an integer
// beyond the type's range saturates.
int64_t parse_leading_int(const std::string& text);
double parse_leading_real(const std::string& text);

// First-use settings (read once per process, thread-safe).
struct FirstUse {
  bool klein = true;
  int klein_bits = 10;
  bool produkt = true;
  int produkt_min = 16;
  bool keep_diagonal = false;
  bool gpu_profile = false;
  int64_t sparse_gpu = 1024;
  bool gpu_gd = true;
  int gpu_plan = -1;
  int gpu_unterwegs = 2;
  bool rahmen_tree = false;
};
const FirstUse& first_use();

}  // namespace ph
