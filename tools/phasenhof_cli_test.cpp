// Runs the built `phasenhof` command as a user would and checks its output and exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "befehl_testhilfe.h"

namespace {

const std::string cli = PH_CLI;

TEST(PhasenhofCli, InfoPrintsCapabilities) {
  const Ergebnis o = starte(cli + " --threads 2 info");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.aus.find("\"threads\":2"), std::string::npos) << o.aus;
  EXPECT_NE(o.aus.find("\"version\":\"phasenhof-core 0.9.0-beta (2026-11-17)\""), std::string::npos);
}

// An `info` answer without the processor's width, which follows the memory the machine has free at the
// moment; nothing else in it changes between two calls.
nlohmann::ordered_json ohneFreienSpeicher(const std::string& antwort) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(antwort, nullptr, false);
  if (j.is_object()) j.erase("cpu_dense_qubits");
  return j;
}

// The remembered answer of the graphics-card probe replaced by a FIFO: `info` neither waits on it nor
// answers otherwise than with the regular file, and puts the answer back in place.
TEST(PhasenhofCli, InfoWithAFifoInPlaceOfTheCacheFileAnswersAsUsual) {
  const EigenerOrdner ordner("ph-cli-cache");
  ASSERT_TRUE(ordner.da());
  const std::filesystem::path& cache = ordner.pfad();
  const std::string info = "XDG_CACHE_HOME=" + cache.string() + " " + cli + " --threads 2 info";
  const Ergebnis vorher = starteHoechstens(info, std::chrono::seconds(120));
  ASSERT_EQ(vorher.status, 0) << vorher.aus;
  std::vector<std::filesystem::path> dateien;
  std::error_code f;
  for (const auto& e : std::filesystem::directory_iterator(cache / "phasenhof", f)) dateien.push_back(e.path());
  if (dateien.size() != 1) GTEST_SKIP() << "this machine has a graphics device: no answer is remembered";
  std::filesystem::remove(dateien[0]);
  ASSERT_EQ(mkfifo(dateien[0].c_str(), 0600), 0);
  const Ergebnis danach = starteHoechstens(info, std::chrono::seconds(60));
  EXPECT_EQ(danach.status, 0) << (danach.status == kZuLange ? "still waiting after 60 s" : danach.aus);
  const nlohmann::ordered_json erste = ohneFreienSpeicher(vorher.aus), zweite = ohneFreienSpeicher(danach.aus);
  ASSERT_TRUE(erste.is_object()) << vorher.aus;
  EXPECT_TRUE(erste.contains("gpu")) << vorher.aus;
  EXPECT_EQ(zweite, erste) << danach.aus;
  EXPECT_TRUE(std::filesystem::is_regular_file(dateien[0]));
}

TEST(PhasenhofCli, ErrorAnswerGoesToStandardErrorWithStatusOne) {
  const Ergebnis o = starte("printf 'PHASENHOF_CORE_V1 2 10 1 samples\\nh 0\\n' | " + cli + " run - 2>&1");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.aus, "phasenhof: Unknown instruction\n");
}

TEST(PhasenhofCli, BadUsage) {
  EXPECT_EQ(starte(cli + " 2>/dev/null").status, 2);
  EXPECT_EQ(starte(cli + " --threads 0 info 2>/dev/null").status, 2);
  EXPECT_EQ(starte(cli + " run /nonexistent/file 2>/dev/null").status, 1);
}

}  // namespace

namespace {

TEST(PhasenhofCli, RunsOpenQasm) {
  const Ergebnis o = starte("printf 'OPENQASM 2.0;\\ninclude \"qelib1.inc\";\\nqreg q[2];\\ncreg c[2];\\nx q[1];\\nmeasure q -> c;\\n' | " +
                            cli + " run -");
  EXPECT_EQ(o.status, 0) << o.aus;
  EXPECT_NE(o.aus.find("\"counts\":{\"10\":2048}"), std::string::npos) << o.aus;
  const Ergebnis t = starte("printf 'OPENQASM 2.0;\\nqreg q[1];\\nfoo q[0];\\n' | " + cli + " qasm - 2>&1");
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.aus.rfind("phasenhof: OpenQASM line 3", 0), 0u) << t.aus;
}

}  // namespace

namespace {

// Writes a small file for one test and gives its path.
// A file in this process's own temporary folder, which goes when the process ends.
std::string temp_file(const std::string& name, const std::string& text) {
  static const EigenerOrdner ordner("ph-cli");
  const std::string path = (ordner.pfad() / name).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

TEST(PhasenhofCli, UnreadableInputsAreRefusedWithoutReadingForever) {
  const struct {
    std::string args;
    std::string starts;
  } cases[] = {
      {"run /", "phasenhof: cannot read /: Is a directory\n"},
      {"qasm /", "phasenhof: cannot read /: Is a directory\n"},
      {"run /dev/zero", "phasenhof: cannot read /dev/zero: longer than the largest program (16843009 bytes)\n"},
      {"qasm - < /dev/zero", "phasenhof: cannot read -: longer than the largest program"},
      {"run /nonexistent/file", "phasenhof: cannot read /nonexistent/file: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const Ergebnis o = starte(cli + " " + c.args + " 2>&1");
    EXPECT_EQ(o.status, 1) << c.args;
    EXPECT_EQ(o.aus.rfind(c.starts, 0), 0u) << c.args << ": " << o.aus;
  }
}

TEST(PhasenhofCli, OpenQasmCountsReadTheClassicalRegister) {
  const std::string head = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n";
  const struct {
    std::string body;
    std::string counts;
  } cases[] = {
      // Crossed measurements: the register reads c[1]=1, c[0]=0.
      {"qreg q[2];\ncreg c[2];\nx q[0];\nmeasure q[0] -> c[1];\nmeasure q[1] -> c[0];\n", "\"counts\":{\"10\":2048}"},
      // Unmeasured qubits do not appear in the keys.
      {"qreg q[3];\ncreg c[1];\nx q[2];\nx q[0];\nmeasure q[2] -> c[0];\n", "\"counts\":{\"1\":2048}"},
      // Two registers, the last declared first, separated by a blank.
      {"qreg q[3];\ncreg a[1];\ncreg b[2];\nx q[0];\nx q[2];\nmeasure q[0] -> a[0];\nmeasure q[1] -> b[0];\n"
       "measure q[2] -> b[1];\n",
       "\"counts\":{\"10 1\":2048}"},
      // Without classical bits every qubit is shown.
      {"qreg q[2];\nx q[1];\n", "\"counts\":{\"10\":2048}"},
      // A dynamic program reads the bits its measurements wrote.
      {"qreg q[2];\ncreg c[2];\nx q[0];\nmeasure q[0] -> c[1];\nreset q[0];\n", "\"counts\":{\"10\":2048}"},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string path = temp_file("cli_register_" + std::to_string(k++) + ".qasm", head + c.body);
    const Ergebnis o = starte(cli + " run " + path + " 2>&1");
    EXPECT_EQ(o.status, 0) << o.aus;
    EXPECT_NE(o.aus.find(c.counts), std::string::npos) << c.body << o.aus;
  }
}

TEST(PhasenhofCli, ShotsAndSeedSetAnOpenQasmRun) {
  const std::string bell = temp_file("cli_bell.qasm",
                                     "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\n"
                                     "cx q[0],q[1];\nmeasure q -> c;\n");
  const Ergebnis a = starte(cli + " run " + bell + " --shots 100 --seed 7");
  const Ergebnis b = starte(cli + " run " + bell + " --seed 7 --shots 100");
  ASSERT_EQ(a.status, 0) << a.aus;
  EXPECT_NE(a.aus.find("\"shots\":100"), std::string::npos) << a.aus;
  auto counts = [](const std::string& out) {
    const size_t from = out.find("\"counts\"");
    return from == std::string::npos ? std::string() : out.substr(from, out.find('}', from) - from);
  };
  EXPECT_NE(counts(a.aus), "");
  EXPECT_EQ(counts(a.aus), counts(b.aus));
  EXPECT_EQ(starte(cli + " run " + bell + " --shots 0 2>/dev/null").status, 2);
  EXPECT_EQ(starte(cli + " run " + bell + " --shots 1048577 2>/dev/null").status, 2);
  EXPECT_EQ(starte(cli + " run " + bell + " --seed x 2>/dev/null").status, 2);
  EXPECT_EQ(starte(cli + " run " + bell + " --shots 2>/dev/null").status, 2);
  const std::string native = temp_file("cli_native.txt", "PHASENHOF_CORE_V1 1 10 1 samples\nX 0\n");
  EXPECT_EQ(starte(cli + " run " + native + " --shots 5 2>/dev/null").status, 2);
}

TEST(PhasenhofCli, HelpGoesToStandardOutput) {
  const Ergebnis o = starte(cli + " --help 2>/dev/null");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.aus.rfind("usage: phasenhof", 0), 0u) << o.aus;
  EXPECT_EQ(starte(cli + " --frobnicate 2>/dev/null").status, 2);
}

TEST(PhasenhofCli, AnswerThatCannotBeWrittenFails) {
  const std::string native = temp_file("cli_full.txt", "PHASENHOF_CORE_V1 1 10 1 samples\nX 0\n");
  const std::string qasm = temp_file("cli_full.qasm", "OPENQASM 2.0;\nqreg q[1];\nx q[0];\n");
  for (const std::string& args : std::vector<std::string>{"info", "run " + native, "qasm " + qasm, "run " + qasm, "--help"}) {
    const Ergebnis o = starte(cli + " " + args + " 2>&1 >/dev/full");
    EXPECT_EQ(o.status, 1) << args;
    EXPECT_EQ(o.aus.rfind("phasenhof: cannot write the answer: No space left on device", 0), 0u) << args << o.aus;
  }
}

}  // namespace

namespace {

using Counts = std::vector<std::pair<std::string, uint64_t>>;

// The "counts" object of an answer in its written order.
Counts counts_of(const std::string& answer) {
  const auto j = nlohmann::ordered_json::parse(answer, nullptr, false);
  Counts c;
  if (!j.is_object() || !j.contains("counts")) return c;
  for (const auto& [key, value] : j["counts"].items()) c.emplace_back(key, value.get<uint64_t>());
  return c;
}

// Many distinct answers read through registers: the command's counts against the library's own counts
// of the same translated program, mapped here from the translation's register description.
TEST(PhasenhofCli, RegisterCountsOfManyAnswersMatchTheLibrarysShots) {
  const std::string head = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[7];\nh q;\ncx q[0],q[6];\n";
  const std::string cases[] = {
      // Every qubit into one register in order: the library's keys already read this way.
      "creg c[7];\nmeasure q -> c;\n",
      // Crossed into two registers, qubits 1 and 6 left out (answers merge), one bit never written.
      "creg a[3];\ncreg b[3];\nmeasure q[5] -> a[0];\nmeasure q[0] -> a[2];\nmeasure q[3] -> b[0];\n"
      "measure q[2] -> b[1];\nmeasure q[4] -> b[2];\n",
      // Three registers, one of them empty of measurements.
      "creg x[2];\ncreg y[1];\ncreg z[4];\nmeasure q[0] -> z[3];\nmeasure q[1] -> z[0];\nmeasure q[6] -> x[1];\n",
      // No classical register: every qubit shown.
      "",
  };
  int k = 0;
  for (const std::string& body : cases) {
    SCOPED_TRACE(body);
    const std::string path = temp_file("cli_many_" + std::to_string(k++) + ".qasm", head + body);
    const Ergebnis tool = starte(cli + " run " + path + " --shots 5000 --seed 11");
    ASSERT_EQ(tool.status, 0) << tool.aus;
    const Ergebnis translated = starte(cli + " qasm " + path);
    ASSERT_EQ(translated.status, 0) << translated.aus;
    const auto t = nlohmann::json::parse(translated.aus);
    const std::string native = temp_file("cli_many_native.txt", "PHASENHOF_CORE_V1 7 5000 11 samples\n" +
                                                                      t["program"].get<std::string>());
    const Ergebnis raw = starte(cli + " run " + native);
    ASSERT_EQ(raw.status, 0) << raw.aus;
    const int clbits = t.value("clbits", 0);
    const auto measure = t.value("measure", std::vector<int>{});
    std::vector<std::pair<std::string, int>> cregs;
    for (const auto& c : t["cregs"]) cregs.emplace_back(c[0].get<std::string>(), c[1].get<int>());
    std::map<std::string, uint64_t> expected;
    uint64_t total = 0;
    for (const auto& [key, count] : counts_of(raw.aus)) {
      // key: qubit 6 first.
      auto qubit = [&key = key](int q) { return key[key.size() - 1 - static_cast<size_t>(q)]; };
      std::string text;
      if (clbits == 0) {
        text = key;
      } else {
        int end = clbits;
        for (size_t r = cregs.size(); r-- > 0;) {
          if (!text.empty()) text += ' ';
          for (int i = end - 1; i >= end - cregs[r].second; --i)
            text += measure[static_cast<size_t>(i)] >= 0 ? qubit(measure[static_cast<size_t>(i)]) : '0';
          end -= cregs[r].second;
        }
      }
      expected[text] += count;
      total += count;
    }
    EXPECT_EQ(total, 5000u);
    EXPECT_GT(expected.size(), 3u);
    EXPECT_EQ(counts_of(tool.aus), Counts(expected.begin(), expected.end()));
  }
}

}  // namespace
