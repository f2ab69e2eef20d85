// Test support for the device tests: admits PoCL's processor device (PH_OPENCL_CPU=1) in this test program,
// reruns one test in a fresh process with its own environment (for settings that are read once), and keeps
// the OpenCL implementation's own leaks out of LeakSanitizer's reports.
#pragma once

#include <cstdlib>

#include "core/rerun_testhilfe.h"

namespace ph::testing {

// Device tests see the processor device; a rerun gets exactly the environment its caller chose. PoCL runs
// on two threads here, so that the device tests leave the other cores to tests that run beside them (some
// measure how fast a cancel is answered).
inline const bool kAdmitProcessorDevice = [] {
  if (!in_rerun()) setenv("PH_OPENCL_CPU", "1", 1);
  setenv("POCL_MAX_PTHREAD_COUNT", "2", 0);
  return true;
}();

}  // namespace ph::testing

// LeakSanitizer: PoCL keeps its compiler's objects (LLVM) for the process and frees nothing at exit; those
// reports come from inside the OpenCL implementation, not from this library. Include this header in one
// source file of a test program only.
extern "C" [[gnu::used]] const char* __lsan_default_suppressions() { return "leak:libpocl.so\nleak:libLLVM-\n"; }
