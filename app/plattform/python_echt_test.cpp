#include "plattform/python_echt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "plattform/python_shim_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace {

using namespace plattform;
namespace fs = std::filesystem;

// Two "versions" (virtual environments of the system's Python) and a version manager's shim that runs the
// one named by the first ".python-version" upward from its working folder, else "eins".
struct EchtesPythonTest : ::testing::Test {
  void SetUp() override {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    for (const char* v : {"eins", "zwei"})
      ASSERT_EQ(std::system(("/usr/bin/python3 -m venv --without-pip " + (versionen / v).string()).c_str()), 0);
    testhilfe::versionsShimSchreiben(shim, versionen, (versionen / "eins" / "bin" / "python3").string());
    vorher = fs::current_path();
  }
  void TearDown() override {
    if (!vorher.empty()) fs::current_path(vorher);
  }

  static void skript(const fs::path& pfad, const std::string& rumpf) {
    std::ofstream(pfad) << "#!/bin/sh\n" << rumpf;
    fs::permissions(pfad, fs::perms::owner_all);
  }

  testhilfe::TemporaererOrdner ort{"ph-echtes-python"};
  const fs::path versionen = ort.pfad() / "versionen";
  const fs::path shim = ort.pfad() / "shims" / "python3";
  fs::path vorher;
};

// The shim is asked where this process works: the version named there, or the default without one; a
// ".python-version" elsewhere (in the temporary folder, beside a child's folder) does not choose.
TEST_F(EchtesPythonTest, AShimRunsAsTheVersionNamedInThisProcesssFolder) {
  fs::create_directories(ort.pfad() / "projekt" / "unten");
  std::ofstream(ort.pfad() / "projekt" / ".python-version") << "zwei\n";
  fs::create_directories(ort.pfad() / "anderswo");
  const struct {
    fs::path ordner;
    const char* version;
  } faelle[] = {
      {ort.pfad() / "projekt", "zwei"},
      {ort.pfad() / "projekt" / "unten", "zwei"},
      {ort.pfad() / "anderswo", "eins"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ordner);
    fs::current_path(f.ordner);
    const std::optional<EchtesPython> echt = echtesPython(shim.string());
    ASSERT_TRUE(echt);
    EXPECT_EQ(echt->pfad, (versionen / f.version / "bin" / "python3").string());
    EXPECT_FALSE(echt->verwaltet);  // a virtual environment
    // The real interpreter answers itself, wherever it is asked.
    fs::current_path(ort.pfad() / "anderswo");
    EXPECT_EQ(echtesPython(echt->pfad), echt);
  }
}

// The person's folder chooses the version, not the modules: a "sysconfig.py" there, or a PYTHONPATH entry
// holding one, does not answer in the standard library's place.
TEST_F(EchtesPythonTest, ModulesInThePersonsFolderDoNotAnswerTheQuestion) {
  fs::create_directories(ort.pfad() / "projekt");
  std::ofstream(ort.pfad() / "projekt" / ".python-version") << "zwei\n";
  std::ofstream(ort.pfad() / "projekt" / "sysconfig.py")
      << "import sys\nsys.stdout.write('1\\n/bin/sh')\nsys.exit(0)\n";
  fs::current_path(ort.pfad() / "projekt");
  const char* vorherPfad = std::getenv("PYTHONPATH");
  const std::string gemerkt = vorherPfad ? vorherPfad : "";
  for (const char* pythonpath : {static_cast<const char*>(nullptr), "."}) {
    SCOPED_TRACE(pythonpath ? pythonpath : "(kein PYTHONPATH)");
    if (pythonpath) ::setenv("PYTHONPATH", pythonpath, 1); else ::unsetenv("PYTHONPATH");
    const std::optional<EchtesPython> echt = echtesPython(shim.string());
    ASSERT_TRUE(echt);
    EXPECT_EQ(echt->pfad, (versionen / "zwei" / "bin" / "python3").string());
    EXPECT_FALSE(echt->verwaltet);
  }
  if (vorherPfad) ::setenv("PYTHONPATH", gemerkt.c_str(), 1); else ::unsetenv("PYTHONPATH");
}

// Pip's refusal is Python's own: the system's interpreter is managed exactly when its standard library says so.
TEST_F(EchtesPythonTest, TheSystemsPythonIsManagedWhenItsStandardLibrarySaysSo) {
  const std::optional<EchtesPython> system = echtesPython("/usr/bin/python3");
  ASSERT_TRUE(system);
  EXPECT_EQ(system->pfad, "/usr/bin/python3");
  const int verwaltet = std::system(
      "/usr/bin/python3 -c 'import os,sys,sysconfig; "
      "sys.exit(0 if os.path.exists(os.path.join(sysconfig.get_path(\"stdlib\"), \"EXTERNALLY-MANAGED\")) else 1)'");
  EXPECT_EQ(system->verwaltet, verwaltet == 0);
}

// What does not answer as Python is no interpreter: a program of another kind, a script that fails, one that
// prints something else, one that names a path that is no program or none in full, a link that leads
// nowhere, and one that does not answer in time.
TEST_F(EchtesPythonTest, WhatDoesNotAnswerAsPythonIsNone) {
  skript(ort.pfad() / "scheitert", "exit 3\n");
  skript(ort.pfad() / "plaudert", "echo 'Python 3.11'\n");
  skript(ort.pfad() / "falsch", "printf '0\\n/nonexistent/python3'\n");
  skript(ort.pfad() / "relativ", "printf '0\\nbin/python3'\n");
  skript(ort.pfad() / "haengt", "exec sleep 30\n");
  fs::create_symlink(ort.pfad() / "fehlt", ort.pfad() / "link");
  fs::current_path(ort.pfad());
  for (const std::string& python :
       {std::string("/bin/ls"), (ort.pfad() / "scheitert").string(), (ort.pfad() / "plaudert").string(),
        (ort.pfad() / "falsch").string(), (ort.pfad() / "relativ").string(), (ort.pfad() / "link").string(),
        (ort.pfad() / "fehlt").string()}) {
    SCOPED_TRACE(python);
    EXPECT_FALSE(echtesPython(python));
  }
  EXPECT_FALSE(echtesPython((ort.pfad() / "haengt").string(), std::chrono::milliseconds(300)));
}

}  // namespace
