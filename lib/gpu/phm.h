// The graphics layer: the only code that talks to OpenCL. One process-wide device, queue and kernel program;
// one state buffer, a sums buffer and four aux buffers in host-visible memory; dispatches recorded as
// command buffers (one enqueue, its event, flushed) that run in commit order. Not thread-safe (wake aside):
// every call comes from the thread that runs a program, under the library's API lock (only the device's
// opening runs on a thread of its own). Errors: std::runtime_error "GPU: ...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gpu/records.h"

namespace ph::phm {

// Loads the OpenCL drivers and lets each set up its devices, which some do by changing the process
// environment (PoCL does): a program calls it before it starts threads, so that the first device search
// no longer changes the environment while other threads read it. Opens nothing; the first call alone does
// anything, and nothing on a machine known to have no device. Thread-safe; throws nothing.
void wake();

// Opens the device, queue and kernel program; true at once when already open. False with `reason`
// "no OpenCL device" or "OpenCL program" (a later call tries again). The context and the program build run
// on a thread of their own: while waiting for them, `cancelled` (when given) is asked every 20 ms, and once
// it answers true, start returns false with reason "Cancelled" and the opening goes on; the next call
// waits for the same opening. Throws nothing.
bool start(std::string& reason, bool (*cancelled)() = nullptr);

const char* device_name();  // "" without a device
uint64_t max_buffer();      // largest allocation in bytes; 0 without a device
uint64_t working_set();     // device memory in bytes; 0 without a device

// The kernel's compute pipeline (an OpenCL kernel object), built on first use and cached; "GPU: no kernel
// <name>" when the program has none of that name.
void* pipe(const char* kernel);
// The largest group size the kernel allows (at most 1024, the limit the kernels are written for).
uint64_t threads_max(const char* kernel);

uint64_t state_bytes();  // length of the state buffer, 0 without one
// Host view of a state buffer of at least `bytes` (old contents kept when the buffer is large enough;
// otherwise waits for all work and makes a new one). Valid until the next dispatch or buffer change.
void* state(uint64_t bytes);
// Records a fill of bytes [from, from + bytes) of the state buffer (clipped to it) with zeros, committed by
// the next dispatch, flush or sync. `from` and `bytes` are multiples of 4.
void zero(uint64_t bytes, uint64_t from = 0);

// One tile dispatch of `groups` of the 2^(n-B) groups of `threads` threads, from `first_group` on, then
// flush (a tile over the whole state may thus be split into command buffers of bounded length).
void tile(const char* kernel, uint64_t bytes_per_amp, const TileArgs& args, const GOpM* ops, size_t count,
          const float* tables, size_t table_floats, const uint64_t* offsets, size_t offset_count,
          uint64_t threads, const uint32_t* codes, size_t code_count, uint64_t first_group, uint64_t groups);
// One Grover pass over `size` real double-float amplitudes, `rounds` float pairs in `table`, then flush.
void grover(uint64_t target, uint64_t size, uint32_t rounds, bool init, float h_hi, float h_lo, const float* table);
// Block sums over `blocks` blocks of 1024 amplitudes into out (hi, lo per block); waits for the device.
void sums(const char* kernel, uint64_t blocks, uint32_t what, uint64_t mask, float* out);
// Generic dispatch of `threads` threads (groups of min(256, the kernel's limit), the grid rounded up to whole
// groups: the kernel tests its index) with the state, the aux slots and the argument bytes; then flush.
void run(const char* kernel, const void* args, size_t length, uint64_t threads);

// A new aux buffer of max(bytes, 64) bytes in slot 0..3 (after waiting for all work); its host view.
void* aux(int slot, uint64_t bytes);
// Host view of the buffer in an aux slot (null when unset); waits for the work that uses it.
void* aux_host(int slot);
void release_aux();
void release_state();

void flush();
void sync();
// Waits until at most k command buffers are in flight; returns how many it waited for.
int drossel(int k);
// Device milliseconds of the command buffers finished since the last call.
double gpu_ms();
// Host milliseconds spent blocked on the device (waits for command buffers, blocking maps and reads) since
// the last call.
double wait_ms();

// Command buffers committed and not yet waited for.
size_t in_flight();
// Command buffers committed, and waited for, since the device opened (they finish in commit order). Unlike
// the rest, these two may be read from any thread once the device is open (a test watches a run with them).
uint64_t submitted();
uint64_t finished();
// Device milliseconds per amplitude record (2^B amplitudes times the records, per group) of the latest
// finished tile dispatches, smoothed; 0 until one has been measured.
double tile_ms_per_work();
// Parks a command buffer that failed with `status` (a negative OpenCL error code): lets tests reach the
// failure path, which no working device takes on its own.
void park_failed(int status);

}  // namespace ph::phm
