/*
 * begin_run must precede a run's first poll_cancel: a cancel byte left set would end it at once.
 */
#include "core/run_state.h"

namespace ph {

std::atomic<uint8_t> cancel_flag{0};
std::atomic<uint64_t> progress_total{0};
std::atomic<uint64_t> progress_done{0};
std::vector<uint64_t>* shot_collector = nullptr;
int start_threads = 0;

void begin_run() {
  cancel_flag.store(0);
  progress_total.store(0);
  progress_done.store(0);
}

}  // namespace ph
