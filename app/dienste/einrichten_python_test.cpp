#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include <glib.h>

#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/kindprozess.h"
#include "plattform/python_shim_testhilfe.h"
#include "plattform/ordner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Info = Einrichten::PythonInfo;
using Meldung = Einrichten::Meldung;

class PythonPaket : public ::testing::Test {
 protected:
  void SetUp() override {
    wurzel_ = fs::temp_directory_path() / ("ph-einrichten-py-" + std::to_string(::getpid()));
    fs::remove_all(wurzel_);
    fs::create_directories(wurzel_);
  }
  void TearDown() override { fs::remove_all(wurzel_); }

  std::string skript(const std::string& name, const std::string& text) {
    const fs::path p = wurzel_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }

  // A stand-in interpreter: answers the probe with `probe`, "pip --version" with status `pip`, the install
  // with `installation` (a shell fragment that prints and exits) and the import check with status `import`.
  std::string unechtesPython(const std::string& name, const std::string& probe, int pip = 0,
                             const std::string& installation = "echo installiert; exit 0", int import = 0) {
    return skript(name + "/bin/python3",
                  "#!/bin/sh\n"
                  "case \"$1 $2 $3\" in\n"
                  "  \"-m pip --version\") exit " + std::to_string(pip) + " ;;\n"
                  "  \"-m pip install\") " + installation + " ;;\n"
                  "esac\n"
                  "case \"$2\" in\n"
                  "  import\\ phasenhof*) exit " + std::to_string(import) + " ;;\n"
                  "esac\n"
                  "printf '%s\\n' '" + probe + "'\n");
  }

  fs::path wurzel_;
  const fs::path rad_ = "/inst/share/phasenhof/python/phasenhof-0.9.0-py3-none-any.whl";
};

TEST_F(PythonPaket, ProbeTakesOnlyAnObjectOfBooleans) {
  struct Fall {
    std::string antwort;
    bool numpy, verwaltet;
  };
  const Fall faelle[] = {
      {R"({"numpy": true, "verwaltet": false})", true, false},
      {R"({"numpy": true, "verwaltet": true})", true, true},
      {R"({"verwaltet": true})", false, true},
      {R"({"numpy": true, "verwaltet": false, "noch": 1})", false, false},
      {R"({"numpy": "ja"})", false, false},
      {R"([true])", false, false},
      {"Traceback (most recent call last):", false, false},
      {"", false, false},
  };
  int i = 0;
  for (const Fall& f : faelle) {
    std::string name = "p";
    name += std::to_string(i++);
    const std::string python = unechtesPython(name, f.antwort);
    EXPECT_EQ(Einrichten::pythonPruefen(python), (Info{python, f.numpy, f.verwaltet})) << f.antwort;
  }
  EXPECT_EQ(Einrichten::pythonPruefen("/nonexistent/python3"), (Info{"/nonexistent/python3", false, false}));
  // An interpreter that waits is killed at the limit and counts as without NumPy.
  const std::string haengt = skript("haengt/bin/python3", "#!/bin/sh\nsleep 60\n");
  EXPECT_EQ(Einrichten::pythonPruefen(haengt, 500ms), (Info{haengt, false, false}));
}

TEST_F(PythonPaket, RankOrderIsStableAndEachLineSaysWhatIsMissing) {
  const std::vector<Info> liste = {{"/a", false, true}, {"/b", false, false}, {"/c", true, false},
                                   {"/d", true, true},  {"/e", true, false},  {"/f", false, false}};
  const std::vector<Info> erwartet = {{"/c", true, false}, {"/e", true, false}, {"/b", false, false},
                                      {"/f", false, false}, {"/a", false, true}, {"/d", true, true}};
  EXPECT_EQ(Einrichten::sortiert(liste), erwartet);
  EXPECT_EQ(Einrichten::eintrag({"/a", false, true}), "/a   (von der Paketverwaltung verwaltet, pip gesperrt)");
  EXPECT_EQ(Einrichten::eintrag({"/d", true, true}), "/d   (von der Paketverwaltung verwaltet, pip gesperrt)");
  EXPECT_EQ(Einrichten::eintrag({"/b", false, false}), "/b   (ohne NumPy)");
  EXPECT_EQ(Einrichten::eintrag({"/c", true, false}), "/c");
}

TEST_F(PythonPaket, TheWheelAndTheChosenFolder) {
  Einrichten::Orte orte{wurzel_ / "inst"};
  EXPECT_FALSE(Einrichten::rad(orte));
  EXPECT_EQ(Einrichten::paketVorab(orte), einrichten_texte::radFehlt());
  fs::create_directories(orte.pythonOrdner());
  for (const char* name : {"a.WHL", "b.whl.txt", "whl"}) std::ofstream(orte.pythonOrdner() / name) << "";
  EXPECT_FALSE(Einrichten::rad(orte));
  std::ofstream(orte.pythonOrdner() / "phasenhof-0.9.0-py3-none-any.whl") << "";
  EXPECT_EQ(Einrichten::rad(orte), orte.pythonOrdner() / "phasenhof-0.9.0-py3-none-any.whl");
  EXPECT_EQ(Einrichten::paketVorab(orte), std::nullopt);
  EXPECT_EQ(Einrichten::paketVorab({wurzel_ / ".mount_x" / "inst"}), einrichten_texte::nichtInstalliert());

  const fs::path umgebung = wurzel_ / "umgebung";
  EXPECT_EQ(Einrichten::pythonImOrdner(umgebung), std::nullopt);
  EXPECT_EQ(einrichten_texte::keinPythonImOrdner(),
            (Meldung{"Kein Python", "In diesem Ordner liegt kein „bin/python“.", std::nullopt}));
  skript("umgebung/bin/python", "#!/bin/sh\n");
  EXPECT_EQ(Einrichten::pythonImOrdner(umgebung), (umgebung / "bin/python").string());
  fs::create_directories(umgebung / "bin/python3");  // a folder is no interpreter
  EXPECT_EQ(Einrichten::pythonImOrdner(umgebung), (umgebung / "bin/python").string());
  fs::remove(umgebung / "bin/python3");
  skript("umgebung/bin/python3", "#!/bin/sh\n");
  EXPECT_EQ(Einrichten::pythonImOrdner(umgebung), (umgebung / "bin/python3").string());
}

TEST_F(PythonPaket, InstallDecisionsOnStandInInterpreters) {
  const std::string gut = R"({"numpy": true, "verwaltet": false})";
  const std::string langeAusgabe = "i=0; while [ $i -lt 100 ]; do printf 'Zeile %03d: Ärger\\n' $i; i=$((i+1)); done";
  Einrichten::Grenzen kurz;
  kurz.probe = kurz.pip = kurz.installation = kurz.importPruefung = 1500ms;

  struct Fall {
    std::string name;
    std::string python;
    std::string titel;
  };
  const std::string verwaltet = unechtesPython("verwaltet", R"({"numpy": false, "verwaltet": true})");
  const std::string ohneNumpy = unechtesPython("ohne numpy", R"({"numpy": false, "verwaltet": false})");
  const std::string ohnePip = unechtesPython("ohnepip", gut, 1);
  const std::string scheitert = unechtesPython("scheitert", gut, 0, "echo 'ERROR: kaputt' >&2; exit 1");
  const std::string importFehlt = unechtesPython("importfehlt", gut, 0, langeAusgabe + "; exit 0", 1);
  const std::string haengt = unechtesPython("haengt", gut, 0, "echo angefangen; sleep 60");
  const std::string gelingt = unechtesPython("gelingt", gut);

  EXPECT_EQ(Einrichten::installieren(verwaltet, rad_, kurz),
            (Meldung{"Diese Umgebung ist gesperrt",
                     verwaltet + " wird von der Paketverwaltung verwaltet, dort lässt pip keine Pakete zu. Lege dir eine "
                                 "eigene Umgebung an und wähle danach „Andere Umgebung wählen …“ mit dem Ordner "
                                 "~/phasenhof-venv:",
                     "python3 -m venv ~/phasenhof-venv && ~/phasenhof-venv/bin/pip install numpy"}));
  EXPECT_EQ(Einrichten::installieren(ohneNumpy, rad_, kurz),
            (Meldung{"NumPy fehlt",
                     "In " + ohneNumpy + " ist NumPy nicht installiert. Installiere es zuerst und richte das Paket dann "
                                         "noch einmal ein.",
                     "'" + ohneNumpy + "' -m pip install numpy"}));
  EXPECT_EQ(Einrichten::installieren(ohnePip, rad_, kurz),
            (Meldung{"pip fehlt",
                     "In dieser Umgebung gibt es kein pip, zum Beispiel weil sie mit uv angelegt ist. Mit uv geht es so:",
                     "uv pip install --python \"" + ohnePip + "\" \"" + rad_.string() + "\""}));
  EXPECT_EQ(Einrichten::installieren(scheitert, rad_, kurz),
            (Meldung{"Einrichten fehlgeschlagen", "ERROR: kaputt\n", scheitert + " -m pip install \"" + rad_.string() + "\""}));

  // The install passed, the import check failed: the text is the install's output, its last 600 characters.
  const Meldung m = Einrichten::installieren(importFehlt, rad_, kurz);
  EXPECT_EQ(m.titel, "Einrichten fehlgeschlagen");
  EXPECT_EQ(g_utf8_strlen(m.text.c_str(), -1), 600);
  EXPECT_EQ(m.text.substr(m.text.size() - 18), "Zeile 099: Ärger\n");

  const Meldung h = Einrichten::installieren(haengt, rad_, kurz);
  EXPECT_EQ(h.titel, "Einrichten fehlgeschlagen");
  EXPECT_EQ(h.text, "angefangen\n");

  EXPECT_EQ(Einrichten::installieren(gelingt, rad_, kurz),
            (Meldung{"Python-Paket eingerichtet",
                     "„phasenhof“ ist in " + gelingt + " installiert. Zum Ausprobieren:\n\nimport phasenhof as ph\n"
                                                      "ph.run(\"bell.qasm\").counts\n\nFür Qiskit: from "
                                                      "phasenhof.qiskit import PhasenhofSimulator",
                     "import phasenhof as ph"}));
  // A file that is no interpreter fails the probe.
  EXPECT_EQ(Einrichten::installieren(skript("text.txt", "hallo"), rad_, kurz).titel, "NumPy fehlt");
}

// The setup's Python runs (python -c, python -m) load no code from the temporary folder, which every user may
// write to: there another user's "pip" or "phasenhof" would stand in for what is installed. An empty entry of
// PYTHONPATH names the folder the program was started from, as it does for the user's own python there.
TEST_F(PythonPaket, RunsLoadNothingFromTheTemporaryFolderAndSeeTheStartFolderAsTheUsersPythonDoes) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // An environment of its own: no NumPy, no pip.
  const auto venv = plattform::kindAusfuehren(
      "/usr/bin/python3", {"-m", "venv", "--without-pip", (wurzel_ / "umgebung").string()}, 120s);
  if (!venv.erfolgreich()) GTEST_SKIP() << "no venv: " << venv.ausgabe;
  const std::string python = (wurzel_ / "umgebung" / "bin" / "python3").string();
  const fs::path marke = wurzel_ / "marke";
  const std::string schreibeMarke = "open('" + marke.string() + "', 'a').write(__name__ + '\\n')\n";
  fs::create_directories(wurzel_ / "tmp");
  fs::permissions(wurzel_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  for (const char* modul :
       {"json.py", "numpy/__init__.py", "pip/__init__.py", "pip/__main__.py", "phasenhof/__init__.py"}) {
    fs::create_directories((wurzel_ / "tmp" / modul).parent_path());
    std::ofstream(wurzel_ / "tmp" / modul) << schreibeMarke;
  }
  fs::create_directories(wurzel_ / "start" / "numpy");
  std::ofstream(wurzel_ / "start" / "numpy" / "__init__.py") << "";

  const char* altPfad = std::getenv("PYTHONPATH");
  const std::optional<std::string> vorherPfad = altPfad ? std::optional<std::string>(altPfad) : std::nullopt;
  const char* altTmp = std::getenv("TMPDIR");
  const std::optional<std::string> vorherTmp = altTmp ? std::optional<std::string>(altTmp) : std::nullopt;
  const fs::path vorher = fs::current_path();
  fs::current_path(wurzel_ / "start");
  ::setenv("TMPDIR", (wurzel_ / "tmp").c_str(), 1);
  const struct {
    std::optional<std::string> pythonpath;
    bool numpy;
    std::string titel;
  } faelle[] = {
      {":", true, "pip fehlt"},
      {":/nonexistent/x", true, "pip fehlt"},
      {std::nullopt, false, "NumPy fehlt"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pythonpath.value_or("(nicht gesetzt)"));
    if (f.pythonpath) ::setenv("PYTHONPATH", f.pythonpath->c_str(), 1); else ::unsetenv("PYTHONPATH");
    EXPECT_EQ(Einrichten::pythonPruefen(python, 60s), (Info{python, f.numpy, false}));
    EXPECT_EQ(Einrichten::installieren(python, rad_).titel, f.titel);
    EXPECT_FALSE(fs::exists(marke)) << "Code aus dem temporären Ordner lief";
    fs::remove(marke);
  }
  fs::current_path(vorher);
  if (vorherPfad) ::setenv("PYTHONPATH", vorherPfad->c_str(), 1); else ::unsetenv("PYTHONPATH");
  if (vorherTmp) ::setenv("TMPDIR", vorherTmp->c_str(), 1); else ::unsetenv("TMPDIR");
  // Each run's folder is gone.
  std::vector<std::string> dort;
  for (const auto& e : fs::directory_iterator(wurzel_ / "tmp")) dort.push_back(e.path().filename().string());
  std::sort(dort.begin(), dort.end());
  EXPECT_EQ(dort, (std::vector<std::string>{"json.py", "numpy", "phasenhof", "pip"}));
}

// A version manager's shim on the search path (pyenv's python3) chooses its version by the ".python-version"
// found upward from where it starts: the setup probes and installs into the version the person's python3 is
// in the application's working folder, not the one the shim would pick from the setup's own folder.
TEST_F(PythonPaket, AVersionManagersShimIsTheVersionOfTheWorkingFolder) {
  if (!fs::exists("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no /usr/bin/python3 with NumPy";
  // "ohne" sees no NumPy; "mit" sees the system's packages, NumPy among them.
  const fs::path versionen = wurzel_ / "versionen";
  for (const auto& [name, schalter] : {std::pair<const char*, const char*>{"ohne", ""}, {"mit", "--system-site-packages"}}) {
    std::vector<std::string> argumente = {"-m", "venv", "--without-pip"};
    if (*schalter) argumente.push_back(schalter);
    argumente.push_back((versionen / name).string());
    const auto venv = plattform::kindAusfuehren("/usr/bin/python3", argumente, 120s);
    if (!venv.erfolgreich()) GTEST_SKIP() << "no venv: " << venv.ausgabe;
  }
  const std::string shim = (wurzel_ / "shims" / "python3").string();
  plattform::testhilfe::versionsShimSchreiben(shim, versionen, (versionen / "ohne" / "bin" / "python3").string());
  fs::create_directories(wurzel_ / "projekt");
  std::ofstream(wurzel_ / "projekt" / ".python-version") << "mit\n";
  const fs::path vorher = fs::current_path();
  fs::current_path(wurzel_ / "projekt");
  EXPECT_EQ(Einrichten::pythonPruefen(shim, 60s), (Info{shim, true, false}));
  fs::current_path(vorher);
  EXPECT_EQ(Einrichten::pythonPruefen(shim, 60s), (Info{shim, false, false}));
}

// Without a temporary folder of the user's own (TMPDIR missing, no session folder and no cache folder) the
// runs have nowhere to work: the setup says so before it starts and when it installs, naming the folder and
// the cause.
TEST_F(PythonPaket, AMissingTemporaryFolderIsNamedWithItsCause) {
  const Einrichten::Orte orte{wurzel_ / "inst"};
  fs::create_directories(orte.pythonOrdner());
  std::ofstream(orte.pythonOrdner() / "phasenhof-0.9.0-py3-none-any.whl") << "";
  const std::string gelingt = unechtesPython("gelingt", R"({"numpy": true, "verwaltet": false})");
  const char* altTmp = std::getenv("TMPDIR");
  const std::optional<std::string> vorherTmp = altTmp ? std::optional<std::string>(altTmp) : std::nullopt;
  EXPECT_EQ(Einrichten::paketVorab(orte), std::nullopt);
  // No session folder, and a cache folder that is a file: nothing to give way to.
  ::unsetenv("XDG_RUNTIME_DIR");
  std::ofstream(wurzel_ / "kein-cache") << "";
  ::setenv("XDG_CACHE_HOME", (wurzel_ / "kein-cache").c_str(), 1);
  ::setenv("TMPDIR", (wurzel_ / "fehlt").c_str(), 1);
  const Meldung erwartet{"Einrichten fehlgeschlagen",
                         "Im temporären Ordner „" + (wurzel_ / "fehlt").string() +
                             "“ lässt sich kein Arbeitsordner anlegen (Ordner nicht vorhanden). " +
                             plattform::kAndererTemporaerOrdner,
                         std::nullopt};
  EXPECT_EQ(Einrichten::paketVorab(orte), erwartet);
  EXPECT_EQ(Einrichten::installieren(gelingt, rad_), erwartet);
  EXPECT_EQ(Einrichten::pythonPruefen(gelingt), (Info{gelingt, false, false}));
  if (vorherTmp) ::setenv("TMPDIR", vorherTmp->c_str(), 1); else ::unsetenv("TMPDIR");
  EXPECT_FALSE(fs::exists(wurzel_ / "fehlt"));
}

// A temporary folder others may write into (open to all, a group's, or sticky as /tmp, where they can put a
// file beside the runs' folders that a program looking upward finds), or an entry of PYTHONPATH that cannot mean for the runs what it means
// where the program was started (that folder is gone, so "../gegner" would name the temporary folder's): the
// setup says so before it starts and when it installs, naming the folder or the entry and the cause, with
// the way out. A folder that only the user can change is used: its group holds nobody but the user, or it
// lies in a folder nobody else may pass.
TEST_F(PythonPaket, ASharedTemporaryFolderOrASearchPathThatCannotBeMadeFullIsNamed) {
  if (!plattform::testhilfe::fuerAndereErreichbar(wurzel_)) GTEST_SKIP() << "other users cannot reach " << wurzel_;
  const Einrichten::Orte orte{wurzel_ / "inst"};
  fs::create_directories(orte.pythonOrdner());
  std::ofstream(orte.pythonOrdner() / "phasenhof-0.9.0-py3-none-any.whl") << "";
  const std::string gelingt = unechtesPython("gelingt", R"({"numpy": true, "verwaltet": false})");
  for (const auto& [name, modus] : {std::pair{"offen", 0777}, std::pair{"gruppe", 02775}, std::pair{"tmp", 01777},
                                    std::pair{"privat", 0775}, std::pair{"zu/offen", 0777}, std::pair{"zu", 0700}}) {
    fs::create_directories(wurzel_ / name);
    ASSERT_EQ(::chmod((wurzel_ / name).c_str(), static_cast<mode_t>(modus)), 0);
  }
  // A group with another user in it, and the user's private group.
  const std::optional<gid_t> mitAnderen = plattform::testhilfe::gruppeMitAnderen();
  const std::optional<gid_t> nurMeine = plattform::testhilfe::gruppeNurMeine();
  if (mitAnderen) {
    ASSERT_EQ(::chown((wurzel_ / "gruppe").c_str(), static_cast<uid_t>(-1), *mitAnderen), 0);
  }
  if (nurMeine) {
    ASSERT_EQ(::chown((wurzel_ / "privat").c_str(), static_cast<uid_t>(-1), *nurMeine), 0);
  }
  // No session folder, and a cache folder that is a file: a refused temporary folder has nothing to give way to.
  ::unsetenv("XDG_RUNTIME_DIR");
  std::ofstream(wurzel_ / "kein-cache") << "";
  ::setenv("XDG_CACHE_HOME", (wurzel_ / "kein-cache").c_str(), 1);
  const char* altTmp = std::getenv("TMPDIR");
  const std::optional<std::string> vorherTmp = altTmp ? std::optional<std::string>(altTmp) : std::nullopt;
  const fs::path vorher = fs::current_path();
  const std::string w = fs::canonical(wurzel_).string();
  const struct {
    std::string tmpdir;
    std::optional<std::pair<const char*, const char*>> variable;  // set with the start folder gone
    std::string text;
  } faelle[] = {
      {w + "/offen", std::nullopt,
       "Im temporären Ordner „" + w + "/offen“ lässt sich kein Arbeitsordner anlegen (andere Benutzer dürfen in den "
                                      "Ordner schreiben). " + plattform::kAndererTemporaerOrdner},
      {w + "/gruppe", std::nullopt,
       "Im temporären Ordner „" + w + "/gruppe“ lässt sich kein Arbeitsordner anlegen (andere Benutzer dürfen in den "
                                      "Ordner schreiben). " + plattform::kAndererTemporaerOrdner},
      {w + "/tmp", std::nullopt,
       "Im temporären Ordner „" + w + "/tmp“ lässt sich kein Arbeitsordner anlegen (andere Benutzer dürfen in den "
                                     "Ordner schreiben). " + plattform::kAndererTemporaerOrdner},
      {w + "/privat", std::nullopt, ""},
      {w + "/zu/offen", std::nullopt, ""},
      {w + "/tmp", std::pair{"PYTHONPATH", "../gegner"},
       "Ein Eintrag in PYTHONPATH ist ein relativer Pfad und lässt sich nicht zum vollen Pfad machen (der aktuelle "
       "Ordner ist gelöscht)."},
      // Python's byte code would be read from the shared folder as well.
      {w + "/tmp", std::pair{"PYTHONPYCACHEPREFIX", "../pyc"},
       "PYTHONPYCACHEPREFIX ist ein relativer Pfad und lässt sich nicht zum vollen Pfad machen (der aktuelle Ordner "
       "ist gelöscht)."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.tmpdir);
    if ((f.tmpdir == w + "/gruppe" && !mitAnderen) || (f.tmpdir == w + "/privat" && !nurMeine)) continue;
    ::setenv("TMPDIR", f.tmpdir.c_str(), 1);
    std::optional<std::string> vorherWert;
    if (f.variable) {
      if (const char* alt = std::getenv(f.variable->first)) vorherWert = alt;
      ::setenv(f.variable->first, f.variable->second, 1);
      fs::create_directory(wurzel_ / "weg");
      fs::current_path(wurzel_ / "weg");
      fs::remove(wurzel_ / "weg");
    }
    if (f.text.empty()) {
      EXPECT_EQ(Einrichten::paketVorab(orte), std::nullopt);
    } else {
      const Meldung erwartet{"Einrichten fehlgeschlagen", f.text, std::nullopt};
      EXPECT_EQ(Einrichten::paketVorab(orte), erwartet);
      EXPECT_EQ(Einrichten::installieren(gelingt, rad_), erwartet);
    }
    fs::current_path(vorher);
    if (f.variable) {
      if (vorherWert) ::setenv(f.variable->first, vorherWert->c_str(), 1); else ::unsetenv(f.variable->first);
    }
    EXPECT_TRUE(fs::is_empty(f.tmpdir));
  }
  if (vorherTmp) ::setenv("TMPDIR", vorherTmp->c_str(), 1); else ::unsetenv("TMPDIR");
}

TEST_F(PythonPaket, TheSystemsPythonIsManaged) {
  if (!fs::exists("/usr/lib/python3/dist-packages") || !fs::exists("/usr/bin/python3")) GTEST_SKIP();
  const Info info = Einrichten::pythonPruefen("/usr/bin/python3");
  if (!info.verwaltet) GTEST_SKIP() << "this system's Python is not marked externally managed";
  EXPECT_EQ(Einrichten::installieren("/usr/bin/python3", rad_).titel, "Diese Umgebung ist gesperrt");
}

}  // namespace
