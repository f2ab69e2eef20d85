// A run from OpenQASM against the same run from native program text, each a whole `phasenhof run` process,
// taken in turns so that a busy machine slows both alike. Prints the median wall and processor time of each,
// their ratio, and the translation alone inside this process.
//
//   qasm_lauf_bench [--threads N] [--runden R] [--cli PATH] [FILE.qasm]
//
// --cli runs another build's command (to compare before and after a change); the default is this build's.
// Without a file: a random circuit of 20 qubits and 20 layers (rx, ry or u3(pi/2,-pi/4,pi/4) on every qubit,
// then a CZ brickwork), 590 gates.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"

namespace {

std::string schaltung(int n, int schichten) {
  std::mt19937_64 rng(1020);
  std::uniform_real_distribution<double> winkel(0.0, 2.0 * M_PI);
  std::string t = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[" + std::to_string(n) + "];\n";
  char zeile[96];
  for (int l = 0; l < schichten; ++l) {
    for (int q = 0; q < n; ++q) {
      const auto art = rng() % 3;
      if (art == 2)
        std::snprintf(zeile, sizeof zeile, "u3(pi/2,-pi/4,pi/4) q[%d];\n", q);
      else
        std::snprintf(zeile, sizeof zeile, "%s(%.6f) q[%d];\n", art == 0 ? "rx" : "ry", winkel(rng), q);
      t += zeile;
    }
    for (int q = l % 2; q + 1 < n; q += 2) t += "cz q[" + std::to_string(q) + "],q[" + std::to_string(q + 1) + "];\n";
  }
  return t;
}

struct Messung {
  double wand_ms;
  double cpu_ms;
};

Messung lauf(const std::vector<std::string>& argumente) {
  std::vector<char*> argv;
  for (const std::string& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t kind = fork();
  if (kind == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage r{};
  wait4(kind, &status, 0, &r);
  const auto ende = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argumente.back().c_str());
    std::exit(1);
  }
  const double cpu = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
  return {std::chrono::duration<double, std::milli>(ende - start).count(), cpu};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 8;
  int runden = 40;
  std::string datei;
  std::string cli = PH_CLI;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--runden") == 0 && i + 1 < argc) runden = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc) cli = argv[++i];
    else datei = argv[i];
  }
  std::string qasm;
  if (datei.empty()) {
    qasm = schaltung(20, 20);
  } else {
    std::ifstream f(datei);
    qasm.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  const nlohmann::json t = nlohmann::json::parse(ph_qasm(qasm.data(), qasm.size()));
  if (t.contains("error")) {
    std::fprintf(stderr, "%s\n", t.dump().c_str());
    return 1;
  }
  // The header the command writes before a translation: its default shots and seed, samples.
  const std::string nativ =
      "PHASENHOF_CORE_V1 " + std::to_string(t["qubits"].get<int>()) + " 2048 1 samples\n" + t["program"].get<std::string>() + "\n";

  // The two files in a folder of this run's own in the temporary folder (TMPDIR), gone at every return.
  struct Ordner {
    std::string pfad = (std::filesystem::temp_directory_path() / "qasm_lauf.XXXXXX").string();
    ~Ordner() {
      std::error_code egal;
      std::filesystem::remove_all(pfad, egal);
    }
  } ordner;
  if (!mkdtemp(ordner.pfad.data())) return 1;
  const std::string q_datei = ordner.pfad + "/schaltung.qasm";
  const std::string n_datei = ordner.pfad + "/schaltung.txt";
  std::ofstream(q_datei) << qasm;
  std::ofstream(n_datei) << nativ;

  // The translation alone, in this process.
  std::vector<double> allein;
  for (int i = 0; i < 200; ++i) {
    const auto s = std::chrono::steady_clock::now();
    const char* a = ph_qasm(qasm.data(), qasm.size());
    if (a[0] != '{') return 1;
    allein.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count());
  }

  const std::string th = std::to_string(threads);
  std::vector<double> wand[2], cpu[2];
  for (int r = 0; r < runden; ++r) {
    for (int k = 0; k < 2; ++k) {
      const int welche = (r + k) % 2;  // the order alternates from round to round
      const Messung m = lauf({cli, "--threads", th, "run", welche ? q_datei : n_datei});
      wand[welche].push_back(m.wand_ms);
      cpu[welche].push_back(m.cpu_ms);
    }
  }

  std::printf("gates %d, threads %d, rounds %d\n", static_cast<int>(std::count(nativ.begin(), nativ.end(), '\n')) - 1,
              threads, runden);
  const char* namen[] = {"native", "openqasm"};
  for (int k = 0; k < 2; ++k)
    std::printf("%-9s wall median %8.2f ms  min %8.2f ms   processor median %8.2f ms\n", namen[k], median(wand[k]),
                *std::min_element(wand[k].begin(), wand[k].end()), median(cpu[k]));
  std::printf("openqasm/native wall %.3f, processor %.3f; translation alone median %.3f ms\n",
              median(wand[1]) / median(wand[0]), median(cpu[1]) / median(cpu[0]), median(allein));
  return 0;
}
