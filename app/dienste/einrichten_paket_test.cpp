// The built wheel installed offline with pip into real virtual environments, and the package run there
// against the built command, found through the link the command-line setup makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"
#include "plattform/kindprozess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";

class PaketInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
    wurzel_ = fs::temp_directory_path() / ("ph-einrichten-paket-" + std::to_string(::getpid()));
    fs::remove_all(wurzel_);
    fs::create_directories(wurzel_ / "arbeit");
    fs::copy_file(PH_TESTDATA + "/profi/bell.qasm", wurzel_ / "arbeit" / "bell.qasm");
  }
  void TearDown() override { fs::remove_all(wurzel_); }

  // A virtual environment made with the system's Python; answers its interpreter.
  std::string umgebung(const std::string& name, const std::vector<std::string>& optionen) {
    std::vector<std::string> argumente = {"-m", "venv"};
    argumente.insert(argumente.end(), optionen.begin(), optionen.end());
    argumente.push_back((wurzel_ / name).string());
    const auto lauf = plattform::kindAusfuehren(kPython, argumente, 120s, plattform::Fehlerausgabe::mitlesen);
    EXPECT_TRUE(lauf.erfolgreich()) << lauf.ausgabe;
    return (wurzel_ / name / "bin" / "python").string();
  }

  // Runs Python code in the work folder; answers the run.
  plattform::KindLauf python(const std::string& python, const std::string& code) {
    return plattform::kindAusfuehren("/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" -c \"$2\"", (wurzel_ / "arbeit").string(),
                                                 python, code},
                                     120s, plattform::Fehlerausgabe::mitlesen);
  }

  fs::path wurzel_;
  const Einrichten::Orte gebaut_{PH_BUILD_ROOT};
};

TEST_F(PaketInstallation, IntoAnEnvironmentWithNumPyAndThenRunsABellPairThroughTheLinkedCommand) {
  const auto rad = Einrichten::rad(gebaut_);
  ASSERT_TRUE(rad);
  EXPECT_EQ(rad->filename(), "phasenhof-0.9.0-py3-none-any.whl");
  const std::string venv = umgebung("mit-numpy", {"--system-site-packages"});
  EXPECT_EQ(Einrichten::pythonPruefen(venv), (Einrichten::PythonInfo{venv, true, false}));
  EXPECT_EQ(Einrichten::installieren(venv, *rad), einrichten_texte::paketBereit(venv));

  // Without the command the package says where to set it up.
  ::setenv("PATH", "/usr/bin:/bin", 1);
  ::unsetenv("PHASENHOF_CLI");
  const auto ohne = python(venv, "import phasenhof as ph\nph.run('bell.qasm')");
  EXPECT_FALSE(ohne.erfolgreich());
  EXPECT_NE(ohne.ausgabe.find("„Kommandozeile einrichten …“"), std::string::npos) << ohne.ausgabe;

  // The command-line setup links the built command into a home folder; on the search path it is found.
  const fs::path heim = wurzel_ / "heim";
  const auto meldung = Einrichten::kommandozeileEinrichten(
      gebaut_, {{}, heim / ".local" / "bin"}, [] { return std::vector<std::string>{}; }, "/bin/bash");
  ASSERT_EQ(meldung.titel, "Kommandozeile eingerichtet") << meldung.text;
  ::setenv("PATH", ((heim / ".local" / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  const auto lauf = python(venv, "import json, phasenhof as ph\nprint(json.dumps(ph.run('bell.qasm').counts))");
  ASSERT_TRUE(lauf.erfolgreich()) << lauf.ausgabe;
  const auto counts = nlohmann::json::parse(lauf.ausgabe);
  long summe = 0;
  for (const auto& [schluessel, anzahl] : counts.items()) {
    EXPECT_TRUE(schluessel == "00" || schluessel == "11") << schluessel;
    summe += anzahl.get<long>();
  }
  EXPECT_EQ(summe, 2048);
  EXPECT_EQ(counts.size(), 2u);

  // Program text, shots and seed pass through; the same seed gives the same counts.
  const std::string code =
      "import json, phasenhof as ph\n"
      "text = open('bell.qasm').read()\n"
      "a = ph.run(text, shots=100, seed=7).counts\n"
      "b = ph.run('bell.qasm', shots=100, seed=7).counts\n"
      "print(json.dumps([a == b, sum(a.values()), ph.version()]))";
  const auto zweimal = python(venv, code);
  ASSERT_TRUE(zweimal.erfolgreich()) << zweimal.ausgabe;
  EXPECT_EQ(nlohmann::json::parse(zweimal.ausgabe), nlohmann::json::parse(R"([true, 100, "0.9.0"])"));

  // Debian has no Qiskit: its bridge says so in German.
  const auto qiskit = python(venv, "import phasenhof.qiskit");
  EXPECT_FALSE(qiskit.erfolgreich());
  EXPECT_NE(qiskit.ausgabe.find("ImportError: Für den Qiskit-Anschluss fehlt Qiskit"), std::string::npos) << qiskit.ausgabe;
}

TEST_F(PaketInstallation, AnEnvironmentWithoutNumPyIsRefusedBeforePipRuns) {
  const auto rad = Einrichten::rad(gebaut_);
  ASSERT_TRUE(rad);
  const std::string venv = umgebung("ohne-numpy", {"--without-pip"});
  const auto info = Einrichten::pythonPruefen(venv);
  EXPECT_EQ(info, (Einrichten::PythonInfo{venv, false, false}));
  EXPECT_EQ(Einrichten::eintrag(info), venv + "   (ohne NumPy)");
  EXPECT_EQ(Einrichten::installieren(venv, *rad), einrichten_texte::numpyFehlt(venv));
  EXPECT_FALSE(python(venv, "import phasenhof").erfolgreich());
}

}  // namespace
