#include "plattform/python_kandidaten.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "plattform/vorgaben.h"

namespace {

using namespace plattform;
namespace fs = std::filesystem;

class Kandidaten : public ::testing::Test {
 protected:
  void SetUp() override {
    wurzel_ = fs::temp_directory_path() / ("ph-kandidaten-" + std::to_string(::getpid()));
    fs::remove_all(wurzel_);
    heim_ = (wurzel_ / "heim").string();
    system_ = (wurzel_ / "system").string();
  }
  void TearDown() override { fs::remove_all(wurzel_); }

  // An executable file (or, with ausfuehrbar false, a plain one) at `pfad`.
  static std::string datei(const std::string& pfad, bool ausfuehrbar = true) {
    fs::create_directories(fs::path(pfad).parent_path());
    std::ofstream(pfad) << "#!/bin/sh\n";
    fs::permissions(pfad, ausfuehrbar ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return pfad;
  }

  fs::path wurzel_;
  std::string heim_, system_;
};

TEST_F(Kandidaten, PlacesInOrderOnlyExecutableFilesNoDuplicatesByNormalForm) {
  const std::string lokal = datei(system_ + "/usr/local/bin/python3");
  const std::string conda = datei(heim_ + "/miniconda3/bin/python");
  const std::string condaEnv = datei(heim_ + "/miniconda3/envs/quanten/bin/python");
  fs::create_directories(heim_ + "/miniconda3/envs/leer/bin");          // an environment without python
  datei(heim_ + "/anaconda3/bin/python3");                               // conda bases count "python" only
  const std::string optConda = datei(system_ + "/opt/anaconda3/bin/python");
  const std::string pyenv = datei(heim_ + "/.pyenv/versions/3.12.1/bin/python");
  datei(heim_ + "/.pyenv/versions/3.11.0/bin/python", false);           // not executable
  const std::string usr = datei(system_ + "/usr/bin/python3");
  const std::string eigen = datei(heim_ + "/venv/bin/python");
  fs::create_symlink(usr, heim_ + "/link-python");

  const std::vector<std::string> eigene = {
      heim_ + "/link-python",                // a link to a listed interpreter stays: links are not resolved
      system_ + "/usr/./bin/../bin/python3", // the same path written differently goes
      eigen,
      eigen + "/",                           // a file path with a trailing slash is no file
      heim_ + "/gibt-es-nicht/python",
      heim_ + "/venv",                       // a folder is no interpreter
      eigen,                                 // listed twice by the user
  };
  const auto liste = kandidatenAus(KandidatenOrte::fuer(heim_, system_), eigene);
  const std::vector<std::string> erwartet = {lokal, conda, condaEnv, optConda, pyenv, usr, heim_ + "/link-python", eigen};
  EXPECT_EQ(liste, erwartet);
}

// The person's own python3 comes first: the active virtual environment's, the active conda environment's,
// then the first executable python3 on the search path as the shell finds it; each by its full path. A
// link to a name in its own folder (a venv's python3 → python) is the interpreter already listed.
TEST_F(Kandidaten, ThePersonsOwnPythonFirstAsTheShellFindsIt) {
  const std::string venv = heim_ + "/v";
  datei(venv + "/bin/python");
  fs::create_symlink("python", venv + "/bin/python3");
  const std::string conda = datei(heim_ + "/miniconda3/envs/q/bin/python3.12");
  fs::create_symlink("python3.12", heim_ + "/miniconda3/envs/q/bin/python");
  fs::create_symlink("python3.12", heim_ + "/miniconda3/envs/q/bin/python3");
  fs::create_directories(heim_ + "/leer/bin");
  datei(heim_ + "/nur/bin/python");
  datei(heim_ + "/werkzeug/python3", false);  // not executable: the shell goes on
  const std::string pfad = datei(heim_ + "/bin/python3");
  const std::string usr = datei(system_ + "/usr/bin/python3");

  // This process's working folder back before its folder goes, however the test ends.
  struct Zurueck {
    fs::path vorher;
    ~Zurueck() {
      std::error_code egal;
      fs::current_path(vorher, egal);
    }
  } zurueck{fs::current_path()};
  fs::current_path(heim_);
  const struct {
    std::string virtualEnv, condaPrefix, suchpfad;
    std::vector<std::string> erwartet;
  } faelle[] = {
      {venv, "", venv + "/bin:" + heim_ + "/bin", {venv + "/bin/python3", venv + "/bin/python3"}},
      // An environment folder without bin/python3 gives its bin/python; one without either nothing.
      {heim_ + "/nur", "", "", {heim_ + "/nur/bin/python"}},
      {heim_ + "/leer", "", "", {}},
      {"", heim_ + "/miniconda3/envs/q", heim_ + "/miniconda3/envs/q/bin",
       {heim_ + "/miniconda3/envs/q/bin/python", heim_ + "/miniconda3/envs/q/bin/python3"}},
      {"", "", "/nonexistent:" + heim_ + "/werkzeug:" + heim_ + "/bin:" + system_ + "/usr/bin", {pfad}},
      // Relative and empty entries are read from the working folder.
      {"", "", "werkzeug:bin", {heim_ + "/bin/python3"}},
      {"", "", "werkzeug::" + system_ + "/usr/bin", {heim_ + "/python3"}},
      {"", "", "", {}},
  };
  datei(heim_ + "/python3");
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.virtualEnv + "|" + f.condaPrefix + "|" + f.suchpfad);
    EXPECT_EQ(aktivePythons(f.virtualEnv, f.condaPrefix, f.suchpfad), f.erwartet);
  }

  KandidatenOrte orte = KandidatenOrte::fuer(heim_, system_);
  orte.aktiv = aktivePythons(venv, heim_ + "/miniconda3/envs/q", venv + "/bin:" + heim_ + "/miniconda3/envs/q/bin");
  const std::string base = datei(heim_ + "/miniconda3/bin/python");
  EXPECT_EQ(kandidatenAus(orte, {venv + "/bin/python", conda}),
            (std::vector<std::string>{venv + "/bin/python3", heim_ + "/miniconda3/envs/q/bin/python", base, usr}));
}

TEST_F(Kandidaten, NothingFoundIsAnEmptyList) {
  EXPECT_TRUE(kandidatenAus(KandidatenOrte::fuer(heim_, system_), {}).empty());
}

TEST_F(Kandidaten, TheUsersListComesFromTheSettingsAfterTheSystemsPython) {
  // The process's settings live under XDG_CONFIG_HOME, which points into the temporary folder here.
  ::setenv("XDG_CONFIG_HOME", (wurzel_ / "konfig").c_str(), 1);
  ::setenv("HOME", heim_.c_str(), 1);
  const std::string eigen = datei(heim_ + "/umgebung/bin/python3");
  ASSERT_FALSE(Vorgaben::global().setzeTextListe("tempoPython", {eigen, heim_ + "/fehlt"}));
  EXPECT_EQ(eigenePythons(), (std::vector<std::string>{eigen, heim_ + "/fehlt"}));
  const auto liste = pythonKandidaten();
  ASSERT_FALSE(liste.empty());
  EXPECT_EQ(liste.back(), eigen);
  if (fs::exists("/usr/bin/python3")) {
    ASSERT_GE(liste.size(), 2u);
    EXPECT_EQ(liste[liste.size() - 2], "/usr/bin/python3");
  }
}

}  // namespace
