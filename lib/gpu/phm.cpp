#include "gpu/phm.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "gpu/opencl.h"
#include "gpu/probe_cache.h"

// The kernel sources, embedded at build time (kernels/*.cl).
extern "C" const char kerne_cl[];
extern "C" const uint32_t kerne_cl_len;

namespace ph::phm {

namespace {

constexpr uint64_t kPlaceholderBytes = 64;
constexpr uint64_t kLocalBytesNeeded = 32768;
constexpr size_t kGroupsNeeded = 256;
constexpr uint64_t kThreadsLimit = 1024;  // the largest group the kernels are written for
constexpr size_t kSumThreads = 256;
constexpr size_t kSumLocalBytes = 2048;
constexpr uint64_t kMiB = uint64_t{1} << 20;

// One committed unit of work: the events of its enqueues (in queue order) and the upload buffers they read.
struct CommandBuffer {
  std::vector<cl_event> events;
  std::vector<cl_mem> uploads;
  double tile_work = 0;  // amplitude records of its tile dispatch (0: none)
};

struct Buffer {
  cl_mem mem = nullptr;
  uint64_t bytes = 0;
  void* host = nullptr;  // mapped view, null while unmapped
};

struct Layer {
  const OpenCl* cl = nullptr;
  cl_device_id device = nullptr;
  cl_context context = nullptr;
  cl_command_queue queue = nullptr;
  cl_program program = nullptr;
  std::string name;
  uint64_t max_alloc = 0;
  uint64_t global_mem = 0;
  std::map<std::string, cl_kernel> pipes;
  Buffer state;
  Buffer aux[4];
  cl_mem placeholder = nullptr;
  cl_mem sums = nullptr;
  uint64_t sums_bytes = 0;
  CommandBuffer current;
  std::deque<CommandBuffer> in_flight;
  double gpu_time = 0;
  double wait_time = 0;  // host milliseconds blocked on the device
  std::string kept_error;
  // Command buffers committed and waited for, ever: written by the run's thread alone, read from any.
  std::atomic<uint64_t> submitted{0};
  std::atomic<uint64_t> finished{0};
  double tile_rate = 0;    // device milliseconds per amplitude record of tile dispatches; 0 until measured
};

Layer* layer = nullptr;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("GPU: " + what); }

// Adds the time from its construction to its end to the layer's waiting time.
struct Waiting {
  double& total;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  explicit Waiting(double& t) : total(t) {}
  ~Waiting() { total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(); }
};

Layer& open_layer() {
  if (layer == nullptr) fail("no command buffer");
  return *layer;
}

std::string device_text(const OpenCl& cl, cl_device_id d, cl_device_info what) {
  size_t len = 0;
  if (cl.clGetDeviceInfo(d, what, 0, nullptr, &len) != CL_SUCCESS || len == 0) return std::string();
  std::string s(len, '\0');
  if (cl.clGetDeviceInfo(d, what, len, s.data(), nullptr) != CL_SUCCESS) return std::string();
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

template <class T>
T device_value(const OpenCl& cl, cl_device_id d, cl_device_info what) {
  T v{};
  if (cl.clGetDeviceInfo(d, what, sizeof v, &v, nullptr) != CL_SUCCESS) return T{};
  return v;
}

// OpenCL C 1.2 or later, a compiler, 32 KiB of local memory and groups of 256.
bool usable(const OpenCl& cl, cl_device_id d) {
  const std::string version = device_text(cl, d, CL_DEVICE_OPENCL_C_VERSION);  // "OpenCL C <major>.<minor> ..."
  int major = 0, minor = 0;
  if (std::sscanf(version.c_str(), "OpenCL C %d.%d", &major, &minor) != 2) return false;
  if (major < 1 || (major == 1 && minor < 2)) return false;
  if (device_value<cl_bool>(cl, d, CL_DEVICE_COMPILER_AVAILABLE) == CL_FALSE) return false;
  if (device_value<cl_ulong>(cl, d, CL_DEVICE_LOCAL_MEM_SIZE) < kLocalBytesNeeded) return false;
  return device_value<size_t>(cl, d, CL_DEVICE_MAX_WORK_GROUP_SIZE) >= kGroupsNeeded;
}

// The first usable device of the given type over all platforms, in the loader's order.
cl_device_id find_device(const OpenCl& cl, cl_device_type type) {
  cl_uint count = 0;
  if (cl.clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) return nullptr;
  std::vector<cl_platform_id> platforms(count);
  if (cl.clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS) return nullptr;
  for (cl_platform_id p : platforms) {
    cl_uint n = 0;
    if (cl.clGetDeviceIDs(p, type, 0, nullptr, &n) != CL_SUCCESS || n == 0) continue;
    std::vector<cl_device_id> devices(n);
    if (cl.clGetDeviceIDs(p, type, n, devices.data(), nullptr) != CL_SUCCESS) continue;
    for (cl_device_id d : devices)
      if (usable(cl, d)) return d;
  }
  return nullptr;
}

// The graphics card: the first GPU, else the first accelerator; processor devices only when PH_OPENCL_CPU
// is a non-zero integer.
cl_device_id choose_device(const OpenCl& cl) {
  if (cl_device_id d = find_device(cl, CL_DEVICE_TYPE_GPU)) return d;
  if (cl_device_id d = find_device(cl, CL_DEVICE_TYPE_ACCELERATOR)) return d;
  if (env_int64("PH_OPENCL_CPU", 0) != 0) return find_device(cl, CL_DEVICE_TYPE_CPU);
  return nullptr;
}

// Asks every platform for its devices of every type: a driver sets its devices up on the first such
// question (PoCL then writes HWLOC_PLUGINS_PATH into the process environment and starts its threads).
void wake_drivers(const OpenCl& cl) {
  cl_uint count = 0;
  if (cl.clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) return;
  std::vector<cl_platform_id> platforms(count);
  if (cl.clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS) return;
  for (cl_platform_id p : platforms) {
    cl_uint n = 0;
    cl.clGetDeviceIDs(p, CL_DEVICE_TYPE_ALL, 0, nullptr, &n);
  }
}

// The signals the program ignores, kept ignored while it lives: a driver's compiler installs handlers of its
// own for most signals as it sets up (PoCL's LLVM does), which would end what the program was started to
// ignore (SIGHUP under nohup) and hide it from the program's own look at its signals.
class IgnoredSignals {
 public:
  IgnoredSignals() {
    for (int s = 1; s < NSIG; ++s) {
      struct sigaction now {};
      ignored_[s] = sigaction(s, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
    }
  }
  ~IgnoredSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int s = 1; s < NSIG; ++s)
      if (ignored_[s]) sigaction(s, &ignore, nullptr);
  }
  IgnoredSignals(const IgnoredSignals&) = delete;
  IgnoredSignals& operator=(const IgnoredSignals&) = delete;

 private:
  bool ignored_[NSIG] = {};
};

// The device a start opens under the settings of the moment, or null; the answer is kept for the next
// process (probe_cache.h). A machine known to have no device answers without loading the OpenCL loader and
// its drivers (PoCL alone brings a compiler of some 60 MB and a tenth of a second).
cl_device_id probe(bool every_driver) {
  const std::string key = probe_key();
  if (known_without_device(key)) return nullptr;
  cl_device_id device = nullptr;
  {
    const IgnoredSignals kept;
    const OpenCl* cl = opencl();
    if (cl != nullptr && every_driver) wake_drivers(*cl);
    device = cl != nullptr ? choose_device(*cl) : nullptr;
  }
  remember_probe(key, device != nullptr);
  return device;
}

void release(Layer& g) {
  for (auto& [name, k] : g.pipes) g.cl->clReleaseKernel(k);
  if (g.program != nullptr) g.cl->clReleaseProgram(g.program);
  if (g.placeholder != nullptr) g.cl->clReleaseMemObject(g.placeholder);
  if (g.queue != nullptr) g.cl->clReleaseCommandQueue(g.queue);
  if (g.context != nullptr) g.cl->clReleaseContext(g.context);
}

bool build_program(Layer& g) {
  const OpenCl& cl = *g.cl;
  const char* text = kerne_cl;
  const size_t len = kerne_cl_len;
  cl_int err = CL_SUCCESS;
  g.program = cl.clCreateProgramWithSource(g.context, 1, &text, &len, &err);
  if (err != CL_SUCCESS) return false;
  const cl_device_fp_config fp = device_value<cl_device_fp_config>(cl, g.device, CL_DEVICE_SINGLE_FP_CONFIG);
  std::string options = "-cl-std=CL1.2";
  if ((fp & CL_FP_FMA) != 0) options += " -DPH_HAS_FMA=1";
  err = cl.clBuildProgram(g.program, 1, &g.device, options.c_str(), nullptr, nullptr);
  if (err == CL_SUCCESS) return true;
  if (env_present("PH_GPU_PROFILE")) {
    size_t log_len = 0;
    cl.clGetProgramBuildInfo(g.program, g.device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &log_len);
    std::string log(log_len, '\0');
    if (log_len > 0) cl.clGetProgramBuildInfo(g.program, g.device, CL_PROGRAM_BUILD_LOG, log_len, log.data(), nullptr);
    std::fprintf(stderr, "OpenCL program: %s\n%s\n", error_name(err), log.c_str());
  }
  return false;
}

// ---- Recording ------------------------------------------------------------------------------------------

// OpenCL runs no command on a mapped buffer: every enqueue unmaps the state and aux buffers first.
void unmap(Layer& g, Buffer& b) {
  if (b.host == nullptr) return;
  const cl_int err = g.cl->clEnqueueUnmapMemObject(g.queue, b.mem, b.host, 0, nullptr, nullptr);
  if (err != CL_SUCCESS) fail(std::string("command buffer: ") + error_name(err));
  b.host = nullptr;
}

void unmap_all(Layer& g) {
  unmap(g, g.state);
  for (Buffer& b : g.aux) unmap(g, b);
  assert(g.state.host == nullptr);
}

// Maps a buffer for host reads and writes (waits for the queue's work before it).
void* map(Layer& g, Buffer& b, const char* what) {
  if (b.host != nullptr) return b.host;
  const Waiting waiting(g.wait_time);
  cl_int err = CL_SUCCESS;
  void* p = g.cl->clEnqueueMapBuffer(g.queue, b.mem, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0, b.bytes, 0, nullptr,
                                     nullptr, &err);
  if (err != CL_SUCCESS || p == nullptr) fail(std::string(what) + " of " + std::to_string(b.bytes / kMiB) + " MiB");
  b.host = p;
  return p;
}

void drop(Layer& g, Buffer& b) {
  if (b.mem == nullptr) return;
  unmap(g, b);
  g.cl->clReleaseMemObject(b.mem);
  b = Buffer{};
}

bool make(Layer& g, Buffer& b, uint64_t bytes) {
  cl_int err = CL_SUCCESS;
  cl_mem m = g.cl->clCreateBuffer(g.context, CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR, bytes, nullptr, &err);
  if (err != CL_SUCCESS || m == nullptr) return false;
  b.mem = m;
  b.bytes = bytes;
  return true;
}

cl_mem upload(Layer& g, const void* data, size_t bytes) {
  if (bytes == 0 || data == nullptr) return g.placeholder;
  cl_int err = CL_SUCCESS;
  cl_mem m = g.cl->clCreateBuffer(g.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<void*>(data),
                                  &err);
  if (err != CL_SUCCESS || m == nullptr) fail("upload buffer");
  g.current.uploads.push_back(m);
  return m;
}

cl_kernel pipe(Layer& g, const char* name) {
  auto it = g.pipes.find(name);
  if (it != g.pipes.end()) return it->second;
  cl_int err = CL_SUCCESS;
  cl_kernel k = g.cl->clCreateKernel(g.program, name, &err);
  if (err == CL_INVALID_KERNEL_NAME) fail(std::string("no kernel ") + name);
  if (err != CL_SUCCESS || k == nullptr) fail(std::string("pipeline ") + name);
  g.pipes.emplace(name, k);
  return k;
}

void arg_buffer(Layer& g, cl_kernel k, cl_uint index, cl_mem m) {
  const cl_int err = g.cl->clSetKernelArg(k, index, sizeof(cl_mem), &m);
  if (err != CL_SUCCESS) fail(std::string("command buffer: ") + error_name(err));
}

void arg_local(Layer& g, cl_kernel k, cl_uint index, size_t bytes) {
  const cl_int err = g.cl->clSetKernelArg(k, index, bytes, nullptr);
  if (err != CL_SUCCESS) fail(std::string("command buffer: ") + error_name(err));
}

cl_mem state_or_placeholder(Layer& g) { return g.state.mem != nullptr ? g.state.mem : g.placeholder; }

// `groups` groups of `group_size` threads, from group `first` on (the kernel sees it as the global offset).
void enqueue(Layer& g, cl_kernel k, size_t groups, size_t group_size, size_t first = 0) {
  unmap_all(g);
  const size_t global = groups * group_size;
  const size_t offset = first * group_size;
  cl_event ev = nullptr;
  const cl_int err = g.cl->clEnqueueNDRangeKernel(g.queue, k, 1, first != 0 ? &offset : nullptr, &global, &group_size,
                                                  0, nullptr, &ev);
  if (err != CL_SUCCESS) fail(std::string("command buffer: ") + error_name(err));
  g.current.events.push_back(ev);
}

// Waits for the oldest command buffer in flight, keeps its failure (the first one only) and adds its time.
void wait_oldest(Layer& g) {
  CommandBuffer cb = std::move(g.in_flight.front());
  g.in_flight.pop_front();
  g.finished.fetch_add(1, std::memory_order_relaxed);
  const OpenCl& cl = *g.cl;
  double device_ms = 0;
  if (!cb.events.empty()) {
    const Waiting waiting(g.wait_time);
    cl.clWaitForEvents(static_cast<cl_uint>(cb.events.size()), cb.events.data());
  }
  for (cl_event ev : cb.events) {
    cl_int status = CL_COMPLETE;
    if (cl.clGetEventInfo(ev, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status, &status, nullptr) != CL_SUCCESS)
      status = CL_INVALID_EVENT;
    if (status < 0) {
      if (g.kept_error.empty()) g.kept_error = error_name(status);
    } else {
      cl_ulong from = 0, to = 0;
      if (cl.clGetEventProfilingInfo(ev, CL_PROFILING_COMMAND_START, sizeof from, &from, nullptr) == CL_SUCCESS &&
          cl.clGetEventProfilingInfo(ev, CL_PROFILING_COMMAND_END, sizeof to, &to, nullptr) == CL_SUCCESS && to > from)
        device_ms += static_cast<double>(to - from) * 1e-6;
    }
    cl.clReleaseEvent(ev);
  }
  g.gpu_time += device_ms;
  if (cb.tile_work > 0 && device_ms > 0) {
    const double rate = device_ms / cb.tile_work;
    g.tile_rate = g.tile_rate > 0 ? 0.5 * (g.tile_rate + rate) : rate;
  }
  for (cl_mem m : cb.uploads) cl.clReleaseMemObject(m);
}

void throw_kept(Layer& g) {
  if (g.kept_error.empty()) return;
  std::string e = std::move(g.kept_error);
  g.kept_error.clear();
  fail("command buffer: " + e);
}

// The context, queue, kernel program and placeholder buffer of a chosen device; null with `reason`
// "no OpenCL device" or "OpenCL program".
std::unique_ptr<Layer> open_device(const OpenCl* cl, cl_device_id device, std::string& reason) {
  auto g = std::make_unique<Layer>();
  g->cl = cl;
  g->device = device;
  cl_int err = CL_SUCCESS;
  g->context = cl->clCreateContext(nullptr, 1, &device, nullptr, nullptr, &err);
  if (err == CL_SUCCESS)
    g->queue = cl->clCreateCommandQueue(g->context, device, CL_QUEUE_PROFILING_ENABLE, &err);
  if (err != CL_SUCCESS) {
    release(*g);
    reason = "no OpenCL device";
    return nullptr;
  }
  if (!build_program(*g)) {
    release(*g);
    reason = "OpenCL program";
    return nullptr;
  }
  g->placeholder = cl->clCreateBuffer(g->context, CL_MEM_READ_WRITE, kPlaceholderBytes, nullptr, &err);
  if (err != CL_SUCCESS) {
    release(*g);
    reason = "no OpenCL device";
    return nullptr;
  }
  g->name = device_text(*cl, device, CL_DEVICE_NAME);
  g->max_alloc = device_value<cl_ulong>(*cl, device, CL_DEVICE_MAX_MEM_ALLOC_SIZE);
  g->global_mem = device_value<cl_ulong>(*cl, device, CL_DEVICE_GLOBAL_MEM_SIZE);
  return g;
}

// The device's opening on a thread of its own: the context, the queue and above all the build of the
// kernel program (seconds on a processor device with a cold compiler cache), so that a caller that is
// cancelled meanwhile can leave and a later start takes the finished layer. Only `done`, under the mutex,
// crosses between the threads; the result fields are read after the join.
struct Opening {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::unique_ptr<Layer> opened;
  std::string reason;

  void launch(const OpenCl* cl, cl_device_id device) {
    done = false;
    opened.reset();
    reason.clear();
    try {
      thread = std::thread([this, cl, device] {
        std::string why;
        std::unique_ptr<Layer> g;
        try {
          g = open_device(cl, device, why);
        } catch (const std::exception&) {  // out of memory: as a device that cannot be opened
          why = "no OpenCL device";
        }
        const std::lock_guard<std::mutex> lock(mutex);
        opened = std::move(g);
        reason = std::move(why);
        done = true;
        changed.notify_all();
      });
    } catch (const std::system_error&) {
      opened = open_device(cl, device, reason);  // no thread to be had: opened here, without a cancel
      done = true;
    }
  }
  // A process that ends during an opening waits for it: the driver's compiler must not be torn down under it.
  ~Opening() {
    if (thread.joinable()) thread.join();
  }
};

Opening* opening = nullptr;  // the opening under way, if any

}  // namespace

void wake() {
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      probe(true);
    } catch (const std::exception&) {  // out of memory: the first device search then sets the drivers up
    }
  });
}

bool start(std::string& reason, bool (*cancelled)()) {
  if (layer != nullptr) return true;
  if (opening == nullptr) {
    cl_device_id device = probe(false);
    if (device == nullptr) {
      reason = "no OpenCL device";
      return false;
    }
    // Made after the loader and its drivers are in: at exit it is ended, and its thread joined, before
    // they are.
    static Opening holder;
    opening = &holder;
    holder.launch(opencl(), device);
  }
  std::unique_lock<std::mutex> lock(opening->mutex);
  while (!opening->done) {
    if (cancelled != nullptr && cancelled()) {
      reason = "Cancelled";
      return false;
    }
    opening->changed.wait_for(lock, std::chrono::milliseconds(20));
  }
  lock.unlock();
  Opening& o = *opening;
  if (o.thread.joinable()) o.thread.join();
  opening = nullptr;
  if (o.opened == nullptr) {
    reason = o.reason;
    return false;
  }
  layer = o.opened.release();  // lives for the process
  return true;
}

const char* device_name() { return layer != nullptr ? layer->name.c_str() : ""; }
uint64_t max_buffer() { return layer != nullptr ? layer->max_alloc : 0; }
uint64_t working_set() { return layer != nullptr ? layer->global_mem : 0; }

void* pipe(const char* kernel) { return pipe(open_layer(), kernel); }

uint64_t threads_max(const char* kernel) {
  Layer& g = open_layer();
  cl_kernel k = pipe(g, kernel);
  size_t n = 0;
  if (g.cl->clGetKernelWorkGroupInfo(k, g.device, CL_KERNEL_WORK_GROUP_SIZE, sizeof n, &n, nullptr) != CL_SUCCESS)
    fail(std::string("pipeline ") + kernel);
  return std::min<uint64_t>(n, kThreadsLimit);
}

uint64_t state_bytes() { return layer != nullptr ? layer->state.bytes : 0; }

void* state(uint64_t bytes) {
  Layer& g = open_layer();
  if (g.state.mem != nullptr && g.state.bytes >= bytes) return map(g, g.state, "state buffer");
  sync();
  drop(g, g.state);
  if (!make(g, g.state, bytes)) fail("state buffer of " + std::to_string(bytes / kMiB) + " MiB");
  return map(g, g.state, "state buffer");
}

void zero(uint64_t bytes, uint64_t from) {
  Layer& g = open_layer();
  if (g.state.mem == nullptr || from >= g.state.bytes) return;
  bytes = std::min(bytes, g.state.bytes - from);
  if (bytes == 0) return;
  unmap_all(g);
  const cl_float value = 0;
  cl_event ev = nullptr;
  const cl_int err =
      g.cl->clEnqueueFillBuffer(g.queue, g.state.mem, &value, sizeof value, from, bytes, 0, nullptr, &ev);
  if (err != CL_SUCCESS) fail(std::string("command buffer: ") + error_name(err));
  g.current.events.push_back(ev);
}

void tile(const char* kernel, uint64_t bytes_per_amp, const TileArgs& args, const GOpM* ops, size_t count,
          const float* tables, size_t table_floats, const uint64_t* offsets, size_t offset_count, uint64_t threads,
          const uint32_t* codes, size_t code_count, uint64_t first_group, uint64_t groups) {
  Layer& g = open_layer();
  cl_kernel k = pipe(g, kernel);
  if (threads == 0 || threads_max(kernel) < threads) fail(std::string(kernel) + ": too many threads per group");
  const uint64_t all = uint64_t{1} << (args.n - args.B);
  if (groups == 0 || first_group >= all || groups > all - first_group) fail(std::string(kernel) + ": groups outside the state");
  arg_buffer(g, k, 0, state_or_placeholder(g));
  arg_buffer(g, k, 1, upload(g, ops, count * sizeof(GOpM)));
  arg_buffer(g, k, 2, upload(g, tables, table_floats * sizeof(float)));
  arg_buffer(g, k, 3, upload(g, offsets, offset_count * sizeof(uint64_t)));
  arg_buffer(g, k, 4, upload(g, &args, sizeof args));
  arg_buffer(g, k, 5, upload(g, codes, code_count * sizeof(uint32_t)));
  arg_local(g, k, 6, static_cast<size_t>(bytes_per_amp << args.B));
  enqueue(g, k, groups, threads, first_group);
  g.current.tile_work = static_cast<double>(groups << args.B) * static_cast<double>(std::max<size_t>(count, 1));
  flush();
}

void grover(uint64_t target, uint64_t size, uint32_t rounds, bool init, float h_hi, float h_lo, const float* table) {
  Layer& g = open_layer();
  const char* kernel = "ph_grover_rf";
  cl_kernel k = pipe(g, kernel);
  GroverArgs a;
  a.target = target;
  a.size = size;
  a.rounds = rounds;
  a.init = init ? 1 : 0;
  a.h_hi = h_hi;
  a.h_lo = h_lo;
  arg_buffer(g, k, 0, state_or_placeholder(g));
  arg_buffer(g, k, 1, upload(g, table, size_t{rounds} * 2 * sizeof(float)));
  arg_buffer(g, k, 2, upload(g, &a, sizeof a));
  const uint64_t group = std::min<uint64_t>(256, threads_max(kernel));
  const uint64_t threads = (size + 7) / 8;
  enqueue(g, k, (threads + group - 1) / group, group);
  flush();
}

void sums(const char* kernel, uint64_t blocks, uint32_t what, uint64_t mask, float* out) {
  Layer& g = open_layer();
  if (blocks == 0) return;
  cl_kernel k = pipe(g, kernel);
  const uint64_t bytes = blocks * 2 * sizeof(float);
  if (g.sums == nullptr || g.sums_bytes < bytes) {
    sync();
    if (g.sums != nullptr) g.cl->clReleaseMemObject(g.sums);
    g.sums = nullptr;
    g.sums_bytes = 0;
    cl_int err = CL_SUCCESS;
    g.sums = g.cl->clCreateBuffer(g.context, CL_MEM_READ_WRITE, bytes, nullptr, &err);
    if (err != CL_SUCCESS || g.sums == nullptr) {
      g.sums = nullptr;
      fail("sums buffer of " + std::to_string(bytes / kMiB) + " MiB");
    }
    g.sums_bytes = bytes;
  }
  SumArgs a;
  a.what = what;
  a.mask = mask;
  arg_buffer(g, k, 0, state_or_placeholder(g));
  arg_buffer(g, k, 1, g.sums);
  arg_buffer(g, k, 2, upload(g, &a, sizeof a));
  arg_local(g, k, 3, kSumLocalBytes);
  enqueue(g, k, blocks, kSumThreads);
  sync();
  const Waiting waiting(g.wait_time);
  const cl_int err = g.cl->clEnqueueReadBuffer(g.queue, g.sums, CL_TRUE, 0, bytes, out, 0, nullptr, nullptr);
  if (err != CL_SUCCESS) fail(std::string("command buffer: ") + error_name(err));
}

void run(const char* kernel, const void* args, size_t length, uint64_t threads) {
  Layer& g = open_layer();
  if (threads == 0) return;
  if (threads > 0xffffffffull) fail("too many threads");
  cl_kernel k = pipe(g, kernel);
  arg_buffer(g, k, 0, state_or_placeholder(g));
  for (int s = 0; s < 3; ++s) arg_buffer(g, k, static_cast<cl_uint>(1 + s), g.aux[s].mem ? g.aux[s].mem : g.placeholder);
  arg_buffer(g, k, 4, upload(g, args, length));
  arg_buffer(g, k, 5, g.aux[3].mem ? g.aux[3].mem : g.placeholder);
  const uint64_t group = std::min<uint64_t>(256, threads_max(kernel));
  enqueue(g, k, (threads + group - 1) / group, group);
  flush();
}

void* aux(int slot, uint64_t bytes) {
  if (slot < 0 || slot > 3) fail("aux slot");
  Layer& g = open_layer();
  sync();
  Buffer& b = g.aux[slot];
  drop(g, b);
  const uint64_t want = std::max(bytes, kPlaceholderBytes);
  if (!make(g, b, want)) fail("aux buffer of " + std::to_string(want / kMiB) + " MiB");
  return map(g, b, "aux buffer");
}

void* aux_host(int slot) {
  if (slot < 0 || slot > 3) fail("aux slot");
  Layer& g = open_layer();
  if (g.aux[slot].mem == nullptr) return nullptr;
  return map(g, g.aux[slot], "aux buffer");
}

void release_aux() {
  if (layer == nullptr) return;
  sync();
  for (Buffer& b : layer->aux) drop(*layer, b);
}

void release_state() {
  if (layer == nullptr) return;
  sync();
  drop(*layer, layer->state);
}

void flush() {
  if (layer == nullptr) return;
  Layer& g = *layer;
  if (g.current.events.empty()) return;  // uploads of a failed enqueue wait for the next command buffer
  g.cl->clFlush(g.queue);
  g.in_flight.push_back(std::move(g.current));
  g.current = CommandBuffer{};
  g.submitted.fetch_add(1, std::memory_order_relaxed);
}

void sync() {
  if (layer == nullptr) return;
  flush();
  while (!layer->in_flight.empty()) wait_oldest(*layer);
  throw_kept(*layer);
}

int drossel(int k) {
  if (layer == nullptr) return 0;
  int waited = 0;
  while (layer->in_flight.size() > static_cast<size_t>(std::max(k, 0))) {
    wait_oldest(*layer);
    ++waited;
  }
  throw_kept(*layer);
  return waited;
}

double gpu_ms() {
  if (layer == nullptr) return 0;
  const double ms = layer->gpu_time;
  layer->gpu_time = 0;
  return ms;
}

double wait_ms() {
  if (layer == nullptr) return 0;
  const double ms = layer->wait_time;
  layer->wait_time = 0;
  return ms;
}

size_t in_flight() { return layer != nullptr ? layer->in_flight.size() : 0; }
uint64_t submitted() { return layer != nullptr ? layer->submitted.load(std::memory_order_relaxed) : 0; }
uint64_t finished() { return layer != nullptr ? layer->finished.load(std::memory_order_relaxed) : 0; }
double tile_ms_per_work() { return layer != nullptr ? layer->tile_rate : 0; }

void park_failed(int status) {
  Layer& g = open_layer();
  cl_int err = CL_SUCCESS;
  cl_event ev = g.cl->clCreateUserEvent(g.context, &err);
  if (err != CL_SUCCESS) fail(std::string("command buffer: ") + error_name(err));
  g.cl->clSetUserEventStatus(ev, status < 0 ? status : CL_OUT_OF_RESOURCES);
  CommandBuffer cb;
  cb.events.push_back(ev);
  g.in_flight.push_back(std::move(cb));
}

}  // namespace ph::phm
