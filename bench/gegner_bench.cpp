// Whole runs of the `phasenhof` command beside its peers, as a user starts them: each iteration runs the
// peer's process and ours in turn (interleaved, so that the load of a shared machine hits both alike) and
// counts wall time and peak memory of each; "ratio" is ours / peer over the medians.
//   rqc 20 qubits, OpenQASM file, default device, 1 / 4 / 8 threads   (peer: qsim_base.x -f 2)
//   Clifford 60 qubits, 1,048,576 shots as text                        (peer: stim sample --out_format 01)
// Settings: PH_QSIM (path of qsim_base.x), PH_STIM (path of stim), PH_GEGNER_DIR (a folder with
// rqc_q20_d20_s1020.qasm/.qsim and rcliff_n60_d200_s2060.qasm/.stim; without it the circuits are written
// here, of the same shape, and the peers run only when their files are in the folder). Without a peer
// only our own figures are reported.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  double seconds = 0;
  double peak_mib = 0;
  bool ok = false;
};

// Runs argv with standard output to /dev/null; wall time and peak resident memory of the process.
Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
  for (const std::string& e : env) vars.push_back(e);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  Outcome o;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) == pid) {
      o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      o.peak_mib = static_cast<double>(use.ru_maxrss) / 1024.0;
      o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  posix_spawn_file_actions_destroy(&files);
  return o;
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

// Our own circuits of the peers' shape, when no folder of theirs is given.
void write_rqc(const fs::path& qasm, int n, int depth, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
  std::ofstream f(qasm);
  f << "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[" << n << "];\n";
  for (int layer = 0; layer < depth; ++layer) {
    for (int q = 0; q < n; ++q) {
      const unsigned g = rng() % 3;
      if (g == 0) f << "u3(pi/2,-pi/4,pi/4) q[" << q << "];\n";
      else f << (g == 1 ? "rx(" : "ry(") << angle(rng) << ") q[" << q << "];\n";
    }
    for (int q = layer % 2; q + 1 < n; q += 2) f << "cz q[" << q << "],q[" << q + 1 << "];\n";
  }
}

void write_clifford(const fs::path& qasm, int n, int depth, unsigned seed) {
  std::mt19937 rng(seed);
  std::ofstream f(qasm);
  f << "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[" << n << "];\ncreg c[" << n << "];\n";
  std::vector<int> order(static_cast<size_t>(n));
  for (int layer = 0; layer < depth; ++layer) {
    for (int q = 0; q < n; ++q) {
      const unsigned g = rng() % 3;
      if (g == 1) f << "h q[" << q << "];\n";
      if (g == 2) f << "s q[" << q << "];\n";
    }
    for (int q = 0; q < n; ++q) order[static_cast<size_t>(q)] = q;
    std::shuffle(order.begin(), order.end(), rng);
    for (int k = 0; k + 1 < n; k += 2) f << "cx q[" << order[k] << "],q[" << order[k + 1] << "];\n";
  }
  f << "measure q -> c;\n";
}

struct Files {
  fs::path rqc20_qasm, rqc20_qsim, cliff_qasm, cliff_stim;
};

const Files& files() {
  static const Files f = [] {
    Files f;
    const std::string dir = env_or("PH_GEGNER_DIR", "");
    if (!dir.empty()) {
      f.rqc20_qasm = fs::path(dir) / "rqc_q20_d20_s1020.qasm";
      f.rqc20_qsim = fs::path(dir) / "rqc_q20_d20_s1020.qsim";
      f.cliff_qasm = fs::path(dir) / "rcliff_n60_d200_s2060.qasm";
      f.cliff_stim = fs::path(dir) / "rcliff_n60_d200_s2060.stim";
      return f;
    }
    // A folder of this run's own in the temporary folder (TMPDIR), removed when the benchmark ends.
    static const struct Own {
      fs::path path;
      Own() {
        std::string pattern = (fs::temp_directory_path() / "ph-gegner.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
      }
      ~Own() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
      }
    } folder;
    const fs::path& own = folder.path;
    if (own.empty()) {
      std::fprintf(stderr, "no temporary folder in %s\n", fs::temp_directory_path().c_str());
      std::exit(1);
    }
    f.rqc20_qasm = own / "rqc20.qasm";
    f.cliff_qasm = own / "cliff60.qasm";
    write_rqc(f.rqc20_qasm, 20, 20, 1020);
    write_clifford(f.cliff_qasm, 60, 200, 2060);
    return f;
  }();
  return f;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One iteration: the peer (when there is one), then ours. Reports our time as the iteration's time.
void beside(benchmark::State& state, const std::vector<std::string>& ours, const std::vector<std::string>& peer,
            const std::vector<std::string>& peer_env = {}) {
  std::vector<double> our_s, peer_s, our_mib, peer_mib;
  for (auto _ : state) {
    if (!peer.empty()) {
      const Outcome p = run(peer, peer_env);
      if (!p.ok) {
        state.SkipWithError("the peer failed");
        return;
      }
      peer_s.push_back(p.seconds);
      peer_mib.push_back(p.peak_mib);
    }
    const Outcome o = run(ours);
    if (!o.ok) {
      state.SkipWithError("phasenhof failed");
      return;
    }
    our_s.push_back(o.seconds);
    our_mib.push_back(o.peak_mib);
    state.SetIterationTime(o.seconds);
  }
  state.counters["ours_s"] = median(our_s);
  state.counters["ours_MiB"] = median(our_mib);
  if (!peer.empty()) {
    state.counters["peer_s"] = median(peer_s);
    state.counters["peer_MiB"] = median(peer_mib);
    state.counters["ratio"] = median(our_s) / std::max(1e-9, median(peer_s));
  }
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

void Rqc20File(benchmark::State& state) {
  const std::string threads = std::to_string(state.range(0));
  const Files& f = files();
  std::vector<std::string> peer;
  const std::string qsim = env_or("PH_QSIM", "");
  if (!qsim.empty() && fs::exists(f.rqc20_qsim))
    peer = {qsim, "-c", f.rqc20_qsim.string(), "-d", "100", "-t", threads, "-f", "2", "-v", "1"};
  beside(state, {PH_CLI, "--threads", threads, "run", f.rqc20_qasm.string()}, peer, {"OMP_WAIT_POLICY=passive"});
}
BENCHMARK(Rqc20File)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void CliffordShotsAsText(benchmark::State& state) {
  const Files& f = files();
  std::vector<std::string> peer;
  const std::string stim = env_or("PH_STIM", "");
  if (!stim.empty() && fs::exists(f.cliff_stim))
    peer = {stim, "sample", "--in", f.cliff_stim.string(), "--shots", "1048576", "--seed", "1", "--out_format", "01",
            "--out", "/dev/stdout"};
  beside(state, {PH_CLI, "run", f.cliff_qasm.string(), "--shots", "1048576"}, peer);
}
BENCHMARK(CliffordShotsAsText)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
