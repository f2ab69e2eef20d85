// Whole series programs through the program runner: the answer line, the rows against an independent
// dense reference and against ordinary runs of the same gates, settings, errors and cancelling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "numtext/numtext.h"
#include "api/phasenhof.h"
#include "api/runner.h"
#include "core/sanitizer_testhilfe.h"
#include "core/workers.h"
#include "sector/sector_testhilfe.h"

namespace {

using nlohmann::json;
using Rows = std::vector<std::vector<double>>;

// Runs a program on a pool of `threads` threads; the answer or {"error": text}.
json run(const std::string& text, int threads = 4) {
  ph::install_pool(threads);
  // Errors come back as data, so a test can compare the text of a refusal just as it compares an
  // answer.
  try {
    return json::parse(ph::run_one(text, threads));
  } catch (const std::exception& e) {
    return json{{"error", e.what()}};
  }
}

std::string error_of(const std::string& text) {
  const json j = run(text);
  return j.contains("error") ? j["error"].get<std::string>() : "";
}

Rows rows_of(const json& j) { return j.at("dichte").get<Rows>(); }

std::string read_file(const std::string& path) {
  // A path that cannot be opened yields an empty text, not an exception.
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void expect_rows_near(const Rows& a, const Rows& b, double tol, const std::string& what) {
  // A fatal assertion leaves only this helper and the calling test goes on; the size checks stand
  // first so that the loops never index past b.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t r = 0; r < a.size(); ++r) {
    ASSERT_EQ(a[r].size(), b[r].size()) << what;
    for (size_t q = 0; q < a[r].size(); ++q) ASSERT_NEAR(a[r][q], b[r][q], tol) << what << " row " << r << " site " << q;
  }
}

TEST(Sector, FourSiteExampleAnswersWithEveryKeyInOrder) {
  const std::string text = read_file(std::string(PH_TESTDATA) + "/programs/series_4.txt");
  ASSERT_EQ(ph_start(4), 0);
  const std::string line = ph_rechnen(text.data(), text.size());
  ASSERT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find(' '), std::string::npos);
  const char* keys[] = {"implementation", "qubits",       "precision",    "device",          "method",
                        "representation", "output",       "instructions", "operations",      "particles",
                        "sector_dim",     "bonds_per_pass", "threads",    "norm_error",      "setup_seconds",
                        "compute_seconds", "abschnitte",  "dichte",       "total_seconds"};
  size_t at = 0;
  for (const char* k : keys) {
    // Each search starts where the previous key was found, so keys out of order fail even when all
    // are there.
    const size_t found = line.find(std::string("\"") + k + "\":", at);
    ASSERT_NE(found, std::string::npos) << k;
    at = found;
  }
  const json j = json::parse(line);
  EXPECT_EQ(j.size(), std::size(keys));
  EXPECT_EQ(j["implementation"], "phasenhof-core-v1");
  EXPECT_EQ(j["method"], "sector");
  EXPECT_EQ(j["device"], "CPU");
  EXPECT_EQ(j["precision"], "double");
  EXPECT_EQ(j["representation"], "complex");
  EXPECT_EQ(j["output"], "reihe");
  EXPECT_EQ(j["qubits"], 4);
  EXPECT_EQ(j["instructions"], 4);
  EXPECT_EQ(j["particles"], 2);
  EXPECT_EQ(j["sector_dim"], 6);
  EXPECT_EQ(j["bonds_per_pass"], 3);
  EXPECT_EQ(j["threads"], 4);
  EXPECT_EQ(j["abschnitte"], 2);
  EXPECT_EQ(j["operations"], 2);
  EXPECT_LT(j["norm_error"].get<double>(), 1e-14);
  EXPECT_LE(j["setup_seconds"].get<double>(), j["compute_seconds"].get<double>());
  EXPECT_LE(j["compute_seconds"].get<double>(), j["total_seconds"].get<double>());
  const Rows rows = rows_of(j);
  // Two segments give three rows, as row 0 is the state before the first segment.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<double>{1, 0, 1, 0}));
  // A bond of angle 0.3 between a filled and an empty site leaves cos²(0.3), about 0.913, on the
  // filled one and moves the rest across.
  const double c2 = std::cos(0.3) * std::cos(0.3);
  EXPECT_NEAR(rows[1][0], c2, 1e-12);
  EXPECT_NEAR(rows[1][2], 1, 1e-12);
  EXPECT_NEAR(rows[2][3], 1 - c2, 1e-12);
  EXPECT_EQ(line.find("\"dichte\":[[1,0,1,0],["), line.find("\"dichte\""));
}

TEST(Sector, FortySiteSeriesKeepsItsParticles) {
  const json j = run(read_file(std::string(PH_TESTDATA) + "/programs/series_40.txt"));
  ASSERT_FALSE(j.contains("error")) << j;
  EXPECT_EQ(j["particles"], 4);
  EXPECT_EQ(j["sector_dim"], 91390);
  const Rows rows = rows_of(j);
  ASSERT_EQ(rows.size(), 21u);
  // Bonds only move particles and the phases leave occupations alone, so each row must add up to
  // the four particles.
  for (const auto& r : rows) {
    double sum = 0;
    for (double o : r) sum += o;
    EXPECT_NEAR(sum, 4.0, 1e-9);
  }
  // The chain is symmetric about its middle bond, apart from the two RZ that only shift phases.
  EXPECT_NEAR(rows.back()[10], rows.back()[29], 1e-9);
}

// Random series on 12..20 sites with every admitted segment gate.
std::string random_series(std::mt19937_64& rng, int n) {
  std::uniform_real_distribution<double> angle(-3.2, 3.2), aniso(-2, 2);
  auto num = [](double v) { return ph::g17(v); };
  auto site = [&] { return static_cast<int>(rng() % n); };
  // Draws again until the two wires differ, so n must be at least 2.
  auto other = [&](int a) {
    int b = site();
    while (b == a) b = site();
    return b;
  };
  std::vector<std::string> prep;
  // Between 1 and n - 1 draws of X; the same site can come twice and cancel, so the particle
  // number may be lower, down to zero.
  const int xs = 1 + static_cast<int>(rng() % (n - 1));
  for (int i = 0; i < xs; ++i) prep.push_back("X " + std::to_string(site()));
  if (rng() % 3 == 0) prep.push_back("I " + std::to_string(site()));
  const int per = 2 + static_cast<int>(rng() % 8), segments = 1 + static_cast<int>(rng() % 4);
  const bool trotter = rng() % 2 == 0;
  std::vector<std::string> body;
  for (int s = 0; s < segments; ++s) {
    // In a Trotter series the later segments copy the first gate by gate, which exercises the path
    // where equal segments are planned once.
    if (trotter && s > 0) {
      for (int i = 0; i < per; ++i) body.push_back(body[i]);
      continue;
    }
    for (int i = 0; i < per; ++i) {
      const int a = site();
      std::string g;
      switch (rng() % 12) {
        case 0: case 1: case 2: case 3: {
          // About one bond in four gets anisotropy zero, so that passes without a ZZ phase are
          // covered too.
          const double d = rng() % 4 == 0 ? 0.0 : aniso(rng);
          g = "XXZ " + std::to_string(a) + " " + std::to_string(other(a)) + " " + num(angle(rng)) + " " + num(d);
          break;
        }
        case 4: g = "RZ " + std::to_string(a) + " " + num(angle(rng)); break;
        case 5: g = "P " + std::to_string(a) + " " + num(angle(rng)); break;
        case 6: g = "CZ " + std::to_string(a) + " " + std::to_string(other(a)); break;
        case 7: g = "CP " + std::to_string(a) + " " + std::to_string(other(a)) + " " + num(angle(rng)); break;
        case 8: g = (rng() % 2 ? "S " : "SDG ") + std::to_string(a); break;
        case 9: g = (rng() % 2 ? "T " : "TDG ") + std::to_string(a); break;
        case 10: g = "Z " + std::to_string(a); break;
        default: g = "I " + std::to_string(a); break;
      }
      body.push_back(g);
    }
  }
  // Every series has at least one bond.
  bool bond = false;
  // A series without a bond is refused by the runner, so the first gate is replaced when none was
  // drawn, and in a Trotter series in each segment, to keep them equal.
  for (const auto& g : body) bond = bond || g.rfind("XXZ", 0) == 0;
  if (!bond) {
    const int a = site();
    body[0] = "XXZ " + std::to_string(a) + " " + std::to_string(other(a)) + " 0.7 1.3";
    if (trotter)
      for (int s = 1; s < segments; ++s) body[s * per] = body[0];
  }
  // The header counts must match the lines that follow: prep.size() preparation gates, then per
  // times segments body gates.
  std::string t = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 reihe " + std::to_string(prep.size()) + " " +
                  std::to_string(per) + " " + std::to_string(segments) + "\n";
  for (const auto& g : prep) t += g + "\n";
  for (const auto& g : body) t += g + "\n";
  return t;
}

// Compares against an independent simulation in Python. The programs go through a file to the
// script, and its printed rows are parsed back in the order of the programs.
class SectorReference : public ::testing::Test {
 protected:
  static std::string python() { return "/usr/bin/python3"; }
  // The shell's exit status is 0 only when the import works; otherwise the test is skipped.
  static bool available() { return std::system((python() + " -c 'import numpy' 2>/dev/null").c_str()) == 0; }

  // The dense reference's rows for each program.
  static std::vector<Rows> reference(const std::vector<std::string>& programs) {
    // The test's name is part of the file name, so tests of this fixture do not overwrite each
    // other's input.
    const std::string in = std::string(PH_BUILD_ROOT) + "/sector_reference_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    {
      std::ofstream f(in);
      for (const auto& p : programs) f << p << "---\n";
    }
    const std::string cmd = python() + " " + PH_TESTDATA + "/reference/sector.py < " + in;
    FILE* p = popen(cmd.c_str(), "r");
    std::string all;
    char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, got);
    pclose(p);
    std::vector<Rows> out;
    std::istringstream lines(all);
    // One output line per program, with ';' between rows and ',' between sites: "1,0;0.5,0.5" is
    // two rows of two sites.
    for (std::string line; std::getline(lines, line);) {
      Rows rows;
      std::istringstream rs(line);
      for (std::string row; std::getline(rs, row, ';');) {
        std::vector<double> r;
        std::istringstream vs(row);
        for (std::string v; std::getline(vs, v, ',');) r.push_back(std::stod(v));
        rows.push_back(r);
      }
      out.push_back(rows);
    }
    return out;
  }
};

TEST_F(SectorReference, RandomSeriesMatchDenseSimulationAndOrdinaryRuns) {
  if (!available()) GTEST_SKIP() << "numpy is not available";
  // The fixed seed makes every run draw the same programs, so a failure can be repeated.
  std::mt19937_64 rng(20261212);
  std::vector<std::string> programs;
  std::vector<int> sites;
  for (int i = 0; i < 50; ++i) {
    sites.push_back(12 + static_cast<int>(rng() % 9));
    programs.push_back(random_series(rng, sites.back()));
  }
  const std::vector<Rows> want = reference(programs);
  // Guards the indexing of want below: a script that broke off would return fewer programs.
  ASSERT_EQ(want.size(), programs.size());
  for (size_t i = 0; i < programs.size(); ++i) {
    const json j = run(programs[i]);
    ASSERT_FALSE(j.contains("error")) << j << "\n" << programs[i];
    expect_rows_near(rows_of(j), want[i], 1e-10, programs[i]);

    // The same gates as an ordinary program (XXZ expanded by the reader): occupation = (1 - <Z_q>) / 2.
    std::istringstream lines(programs[i]);
    std::string header, body, line;
    // The series header is dropped; preparation and body lines are reused unchanged behind an
    // ordinary header.
    std::getline(lines, header);
    while (std::getline(lines, line)) body += line + "\n";
    const int n = sites[i];
    for (int pick = 0; pick < 2; ++pick) {
      const int q = static_cast<int>(rng() % n);
      // The mask has only bit q set, so the answer is the expectation of Z on that one site: +1
      // for empty, -1 for filled.
      const json z = run("PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 z " + std::to_string(1ULL << q) + "\n" + body);
      ASSERT_TRUE(z.contains("expectation")) << z;
      EXPECT_NEAR(rows_of(j).back()[q], (1 - z["expectation"].get<double>()) / 2, 1e-9) << programs[i] << " site " << q;
    }
  }
}

// A Trotter series: 20 sites, 10 particles, brickwork bonds and phases repeated over 6 segments.
std::string trotter(int n, int particles, int segments) {
  std::string body;
  int per = 0;
  // Even bonds first, then odd ones. With 18 sites that is 9 + 8 = 17 bonds; the bonds of one
  // layer share no site and can share a pass.
  for (int start : {0, 1})
    for (int a = start; a + 1 < n; a += 2, ++per) body += "XXZ " + std::to_string(a) + " " + std::to_string(a + 1) + " 0.21 0.7\n";
  for (int a = 0; a < n; a += 3, ++per) body += "RZ " + std::to_string(a) + " 0.1\n";
  body += "CZ 0 5\n";
  ++per;
  std::string t = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 reihe " + std::to_string(particles) + " " +
                  std::to_string(per) + " " + std::to_string(segments) + "\n";
  // Particles start on the even sites, so 2 * (particles - 1) must stay below n; 10 particles need
  // at least 19 sites.
  for (int i = 0; i < particles; ++i) t += "X " + std::to_string(2 * i) + "\n";
  for (int s = 0; s < segments; ++s) t += body;
  return t;
}

TEST(Sector, BondsPerPassAndThreadsLeaveTheRowsAlone) {
  const std::string text = trotter(18, 6, 6);
  // A value left in the environment would change the default of three bonds that the base run
  // checks.
  unsetenv("PH_SEKTOR_K");
  const json base = run(text, 1);
  ASSERT_FALSE(base.contains("error")) << base;
  EXPECT_EQ(base["bonds_per_pass"], 3);
  // Identical segments are planned once and counted every time: 17 bonds in passes of 3 (the brickwork's
  // two layers: 9 and 8 bonds), one block.
  EXPECT_EQ(base["operations"], 6 * (3 + 3 + 1));
  // Indexed by K, with 0 for counts not checked. K = 1 needs 17 passes and one block, 18 per
  // segment and 108 in all; K = 3 needs 7 and 42.
  const int per_segment[] = {0, 17 + 1, 0, 3 + 3 + 1, 0, 0, 0};
  // Rows are written with 12 digits: one step of the last digit is the most two orders can differ by.
  const double print = 1.01e-12;
  for (int K = 1; K <= 6; ++K) {
    setenv("PH_SEKTOR_K", std::to_string(K).c_str(), 1);
    const json j = run(text, 4);
    EXPECT_EQ(j["bonds_per_pass"], K);
    if (per_segment[K] != 0) {
      EXPECT_EQ(j["operations"], 6 * per_segment[K]);
    }
    expect_rows_near(rows_of(j), rows_of(base), print, "K = " + std::to_string(K));
  }
  unsetenv("PH_SEKTOR_K");
  // hardware_concurrency may return 0, so at least two threads are asked for.
  const json all = run(text, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
  expect_rows_near(rows_of(all), rows_of(base), print, "all threads");
}

TEST(Sector, StartPatternAndEmptySector) {
  // Two X on one site cancel: one particle left.
  json j = run("PHASENHOF_CORE_V1 3 1 1 reihe 4 1 1\nX 1\nX 2\nI 0\nX 2\nXXZ 0 1 0.5 1\n");
  EXPECT_EQ(j["particles"], 1);
  EXPECT_EQ(j["sector_dim"], 3);
  EXPECT_EQ(rows_of(j)[0], (std::vector<double>{0, 1, 0}));
  // No particle: one state, every row zero, the norm stays 1.
  j = run("PHASENHOF_CORE_V1 5 1 1 reihe 1 2 1\nI 0\nXXZ 0 1 0.5 1\nRZ 2 0.3\n");
  EXPECT_EQ(j["particles"], 0);
  // With k = 0 the basis is the single empty pattern, which no bond can move.
  EXPECT_EQ(j["sector_dim"], 1);
  for (const auto& r : rows_of(j)) EXPECT_EQ(r, std::vector<double>(5, 0.0));
  EXPECT_LT(j["norm_error"].get<double>(), 1e-15);
}

TEST(Sector, Refusals) {
  // Sixty sites with 30 particles have about 1.2e17 patterns, far more than memory can hold.
  std::string wide = "PHASENHOF_CORE_V1 60 1 1 reihe 30 1 1\n";
  for (int i = 0; i < 30; ++i) wide += "X " + std::to_string(2 * i) + "\n";
  wide += "XXZ 0 1 0.1 1\n";
  // The device setting is inserted at the end of the header line, because replace with length 0
  // removes nothing. The two gpu cases expect an error, not a quiet move to the processor.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"PHASENHOF_CORE_V1 4 1 1 reihe 2 1 2 device=gpu\nX 0\nX 2\nXXZ 0 1 0.3 1\nXXZ 2 3 0.3 1\n",
       "GPU memory is busy"},
      // Large enough for the graphics card, but this machine has none.
      {trotter(20, 10, 1).replace(trotter(20, 10, 1).find('\n'), 0, " device=gpu"), "GPU memory is busy"},
      {wide, "Sector does not fit into memory"},
      // The runner's own checks stay in front.
      {"PHASENHOF_CORE_V1 2 1 1 reihe 1 1 1\nX 0\nRZ 0 1\n", "Series needs the graphics card"},
      {"PHASENHOF_CORE_V1 2 1 1 reihe 1 1 1\nH 0\nXXZ 0 1 0.1 1\n", "Series needs the graphics card"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text.substr(0, 80);
  // The same sector with device=cpu or auto runs on the processor.
  EXPECT_EQ(run(trotter(20, 10, 1))["device"], "CPU");
}

TEST(Sector, CancelStopsBetweenSegmentsAndProgressCounts) {
  ASSERT_EQ(ph_start(4), 0);
  // C(22, 11) = 705432 states over 240 segments leave the cancelling thread time to strike before
  // the run ends.
  const std::string text = trotter(22, 11, 240);
  const json j = json::parse(sektor_cpu::testing::cancelled_answer(text));
  EXPECT_EQ(j, json({{"error", "Cancelled"}}));
  EXPECT_LT(ph_fortschritt(), 1.0);
  // The next run starts afresh and runs to its end.
  const std::string small = trotter(10, 3, 4);
  const json k = json::parse(ph_rechnen(small.data(), small.size()));
  EXPECT_EQ(k["abschnitte"], 4);
  EXPECT_EQ(ph_fortschritt(), 1.0);
}

// Highest resident memory of the process so far, in KiB, from the kernel's VmHWM line; -1 when
// that line is absent.
long peak_kib() {
  std::ifstream f("/proc/self/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST(Sector, LongSegmentOfManyBlocksKeepsTablesBounded) {
  // 32,500 diagonal blocks in one plan; tables of 2 MiB each would need 65 GB.
  std::string text = "PHASENHOF_CORE_V1 20 1 1 reihe 1 65000 1\nX 0\n";
  // Z 7 touches no site of the bond but still ends the pass, so the 65,000 gates become 65,000
  // steps, half blocks and half passes.
  for (int i = 0; i < 32500; ++i) text += "Z 7\nXXZ 0 1 0.001 1\n";
  const json j = run(text);
  ASSERT_FALSE(j.contains("error")) << j;
  EXPECT_EQ(j["operations"], 65000);
  // The particle swings between sites 0 and 1 with the bond angle; site 7 stays empty.
  EXPECT_NEAR(rows_of(j)[1][1], std::pow(std::sin(32500 * 0.001), 2), 1e-9);
  // The mark covers the whole process, so earlier tests in the same process count as well.
  const long peak = peak_kib();
  std::printf("peak memory of the run: %ld MiB\n", peak / 1024);
  RecordProperty("peak_mib", static_cast<int>(peak / 1024));
  // Sanitizers' shadow memory counts in the peak; the bound holds for the plain build.
  if (!ph::testing::kSanitized) {
    // The bound is in KiB: 1536 * 1024 is 1.5 GiB.
    EXPECT_LT(peak, 1536L * 1024);
  }
}

}  // namespace
