// The exported functions and the frame around every call: the API lock, the library-owned answer
// texts (one per calling thread, so an answer stays readable while another thread runs), the stored shots
// of a "samples packed" run and the error JSON.
#include "api/phasenhof.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/error_json.h"
#include "api/processor_memory.h"
#include "api/runner.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/workers.h"
#include "gpu/gpu_state.h"
#include "gpu/phm.h"
#include "numtext/json_escape.h"
#include "numtext/numtext.h"
#include "qasm/qasm.h"

#define PH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex api_lock;
// Each thread's last answers: written under the lock, read by their thread only.
thread_local std::string answer_text;
thread_local std::string capability_text;
std::vector<uint64_t> stored_shots;
int shot_width = 0;

constexpr const char* kVersion = "phasenhof-core 0.9.0-beta (2026-11-17)";

// Largest n in 0..34 with bytes * 2^n <= budget; 0 when budget < 2 * bytes.
int dense_count(uint64_t budget, uint64_t bytes) {
  if (budget < 2 * bytes) return 0;
  int n = 0;
  while (n < 34 && (bytes << (n + 1)) <= budget) ++n;
  return n;
}

std::string capabilities(bool ask_device = true) {
  bool usable = ask_device;
  try {
    if (usable) ph::gpu_state().warm(false);  // a cancel left from the last run is not the capabilities' business
  } catch (...) {
    usable = false;
  }
  std::string j = "{\"version\":\"";
  j += kVersion;
  j += "\",\"max_shots\":";
  ph::append_int(j, ph::kMaxShots);
  j += ",\"max_width\":";
  ph::append_int(j, ph::kMaxQubits);
  j += ",\"cpu_dense_qubits\":";
  ph::append_int(j, ph::processor_dense_qubits());
  j += ",\"threads\":";
  ph::append_int(j, ph::start_threads);
  j += usable ? ",\"gpu\":true" : ",\"gpu\":false";
  if (usable) {
    const uint64_t b = ph::GpuState::usable_memory();
    j += ",\"gpu_name\":\"";
    j += ph::json_string_body(ph::phm::device_name());
    j += "\",\"gpu_bytes\":";
    ph::append_uint(j, b);
    j += ",\"gpu_dense_qubits\":{\"exact_complex\":";
    ph::append_int(j, dense_count(b, 16));
    j += ",\"exact_real\":";
    ph::append_int(j, dense_count(b, 8));
    j += ",\"single_complex\":";
    ph::append_int(j, dense_count(b, 8));
    j += ",\"single_real\":";
    ph::append_int(j, dense_count(b, 4));
    j += "}";
  }
  j += ",\"precisions\":[\"exact\",\"single\"],\"formats\":[\"phasenhof\",\"openqasm2\",\"openqasm3-subset\"]}";
  return j;
}

bool shots_match(size_t count, int width) {
  return width >= 1 && width <= 64 && width == shot_width && count == stored_shots.size();
}

}  // namespace

PH_EXPORT void ph_treiber_laden(void) { ph::phm::wake(); }

PH_EXPORT int ph_start(int threads) {
  std::lock_guard<std::mutex> lock(api_lock);
  if (threads < 1 || threads > 20) return 1;
  if (ph::pool()) return threads == ph::start_threads ? 0 : 2;
  try {
    ph::read_start_settings();
    if (ph::check_start_settings() != 0) return 3;
    // The drivers set up before the pool's threads exist: their first device search may change the
    // environment.
    ph::phm::wake();
    ph::install_pool(threads);
  } catch (...) {
    // No exception may cross the C boundary. A pool that could not be made (threads or memory refused)
    // leaves the library unstarted like a bad start setting: the caller treats every code but 0 as a
    // library it cannot use.
    return 3;
  }
  ph::start_threads = threads;
  return 0;
}

PH_EXPORT const char* ph_rechnen(const char* text, size_t length) {
  std::lock_guard<std::mutex> lock(api_lock);
  stored_shots.clear();
  shot_width = 0;
  try {
    if (!ph::pool()) throw std::runtime_error("ph_start fehlt");
    const std::string program(text ? text : "", text ? length : 0);
    struct Collector {
      Collector() { ph::shot_collector = &stored_shots; }
      ~Collector() { ph::shot_collector = nullptr; }
    } collector;
    int width = 0;
    answer_text = ph::run_one(program, ph::start_threads, &width);
    shot_width = width;
  } catch (const std::bad_alloc&) {
    // Every method tests its need against the memory a run may use, but a limit can still be met
    // half-way (other processes, fragments); the caller hears the same words as from those tests.
    shot_width = 0;
    stored_shots.clear();
    answer_text = ph::error_json("Not enough memory for the state");
  } catch (const std::exception& e) {
    shot_width = 0;
    stored_shots.clear();
    answer_text = ph::error_json(e.what());
  } catch (...) {
    // Nothing but standard exceptions is thrown inside the library; anything else is still an error.
    shot_width = 0;
    stored_shots.clear();
    answer_text = ph::error_json("Internal error");
  }
  return answer_text.c_str();
}

PH_EXPORT const char* ph_version(void) { return kVersion; }

PH_EXPORT const char* ph_faehigkeiten(void) {
  std::lock_guard<std::mutex> lock(api_lock);
  try {
    capability_text = capabilities();
  } catch (...) {
    // Out of memory while writing: a fixed answer without the graphics card (the old text stays usable
    // if even that cannot be stored).
    try {
      capability_text = capabilities(false);
    } catch (...) {
    }
  }
  return capability_text.c_str();
}

PH_EXPORT void ph_abbrechen(void) { ph::cancel_flag.store(1); }

PH_EXPORT double ph_fortschritt(void) {
  const uint64_t total = ph::progress_total.load();
  const uint64_t done = ph::progress_done.load();
  if (total == 0) return 0.0;
  return std::min(static_cast<double>(done) / static_cast<double>(total), 1.0);
}

PH_EXPORT const char* ph_qasm(const char* text, size_t length) {
  thread_local std::string answer;
  try {
    answer = ph::qasm::translate(std::string_view(text ? text : "", text ? length : 0));
  } catch (const std::bad_alloc&) {
    // Even the answer did not fit: the memory words from a constant, which outlives any answer.
    static constexpr char kKeinSpeicher[] = "{\"error\":\"Not enough memory for the state\"}";
    std::string().swap(answer);
    return kKeinSpeicher;
  } catch (const std::exception& e) {
    answer = ph::error_json(e.what());
  } catch (...) {
    answer = ph::error_json("Internal error");
  }
  return answer.c_str();
}

PH_EXPORT int ph_feld(uint8_t* out, size_t count, int width) {
  std::lock_guard<std::mutex> lock(api_lock);
  if (!shots_match(count, width)) return 1;
  for (size_t i = 0; i < count; ++i)
    for (int j = 0; j < width; ++j) out[i * static_cast<size_t>(width) + static_cast<size_t>(j)] = (stored_shots[i] >> j) & 1u;
  return 0;
}

PH_EXPORT int ph_text(char* out, size_t count, int width) {
  std::lock_guard<std::mutex> lock(api_lock);
  if (count < 1 || !shots_match(count, width)) return 1;
  char* p = out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) *p++ = '\n';
    for (int k = 0; k < width; ++k) *p++ = ((stored_shots[i] >> (width - 1 - k)) & 1u) ? '1' : '0';
  }
  return 0;
}
