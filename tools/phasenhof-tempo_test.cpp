// phasenhof-tempo as a developer runs it: a whole benchmark on the test case list, the library alone and
// with two stand-in simulators found by the system's Python, writing the stored report and the HTML page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>

#include "befehl_testhilfe.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/python_shim_testhilfe.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace {

namespace fs = std::filesystem;

struct PhasenhofTempo : ::testing::Test {
  void SetUp() override {
    std::string muster = (fs::temp_directory_path() / "phasenhof-tempo-cli.XXXXXX").string();
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    ort = muster;
  }
  void TearDown() override {
    if (!ort.empty()) plattform::testhilfe::wegraeumen(ort);
  }

  // The command line with a home, data and settings folder of its own, and the system's python3 as the
  // person's own (no active environment, whatever the machine's search path holds), unless `umgebung` says
  // otherwise.
  std::string befehl(const std::string& argumente, const std::string& umgebung = "") const {
    return "HOME=" + ort.string() + " XDG_DATA_HOME=" + (ort / "daten").string() + " XDG_CONFIG_HOME=" +
           (ort / "konfig").string() + " PATH=/usr/bin:/bin VIRTUAL_ENV= CONDA_PREFIX= " + umgebung + " " + PH_TEMPO +
           " --faelle " + PH_TESTDATA + "/tempo/faelle.json --html " + (ort / "bericht.html").string() + " " +
           argumente + " 2>" + (ort / "fehler.txt").string();
  }

  // A virtual environment of the system's Python at `ordner` with the stand-in simulators, its Qiskit Aer
  // of the version `aer`; each start of its interpreter appends `aer` to the file "marke". Answers its
  // interpreter.
  std::string umgebungMitGegnern(const fs::path& ordner, const std::string& aer) const {
    if (starte("/usr/bin/python3 -m venv --without-pip " + ordner.string()).status != 0) return "";
    const Ergebnis site =
        starte(ordner.string() + "/bin/python3 -c 'import sysconfig; print(sysconfig.get_path(\"purelib\"), end=\"\")'");
    const fs::path gegner = fs::path(PH_TESTDATA) / "tempo" / "gegner";
    for (const auto& e : fs::directory_iterator(gegner))
      if (e.path().filename().string().rfind("qiskit_aer-", 0) != 0) fs::create_symlink(e.path(), fs::path(site.aus) / e.path().filename());
    const fs::path info = fs::path(site.aus) / ("qiskit_aer-" + aer + ".dist-info");
    fs::create_directories(info);
    std::ofstream(info / "METADATA") << "Metadata-Version: 2.1\nName: qiskit-aer\nVersion: " << aer << "\n";
    std::ofstream(fs::path(site.aus) / "marke.pth")
        << "import sys; open(" << std::quoted((ort / "marke").string()) << ", 'a').write(" << std::quoted(aer) << " + '\\n')\n";
    return (ordner / "bin" / "python3").string();
  }

  std::string lies(const fs::path& p) const {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path ort;
};

TEST_F(PhasenhofTempo, LibraryAloneWritesBothFiles) {
  const Ergebnis e = starte(befehl("--umfang kurz --gegner keine"));
  ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(e.aus.find("Klein 6: Kern exakt "), std::string::npos) << e.aus;
  const std::string json = lies(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json");
  EXPECT_NE(json.find("\"umfang\": \"kurz\""), std::string::npos) << json;
  const std::string html = lies(ort / "bericht.html");
  EXPECT_NE(html.find("<b>Klein 4</b><br><span>Kern exakt "), std::string::npos);
  EXPECT_EQ(html.find("Gegen andere Simulatoren"), std::string::npos);
  EXPECT_NE(lies(ort / "fehler.txt").find("[12/12] Phasenhof-Kern einfach, Ende: Klein 6"), std::string::npos);
}

TEST_F(PhasenhofTempo, StandInSimulatorsOfTheSystemPython) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const Ergebnis e = starte(befehl("--gegner aer,lightning-einfach",
                                   std::string("PYTHONPATH=") + PH_TESTDATA + "/tempo/gegner"));
  ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(e.aus.find("Qiskit Aer: Unser Kern ist bis zu "), std::string::npos) << e.aus;
  EXPECT_NE(e.aus.find("PennyLane Lightning, einfach: Unser Kern ist bis zu "), std::string::npos) << e.aus;
  const std::string html = lies(ort / "bericht.html");
  EXPECT_NE(html.find("<span class=\"klein\">Qiskit Aer 0.99.1+ersatz · doppelte Genauigkeit</span>"), std::string::npos);
  EXPECT_EQ(html.find("lief nicht durch"), std::string::npos) << html;
  EXPECT_EQ(html.find("qsim"), html.find("bei qsim die bessere") + 4);  // found, not chosen
}

// A case list and the stand-ins' modules named from the working folder, as a developer types them: the
// stand-ins work in another folder, and still find their modules and read the list the library was timed
// on, so each of them has its times. An empty entry of PYTHONPATH names the working folder, as it does for
// the developer's own python there.
TEST_F(PhasenhofTempo, RelativePathsReachTheCompetitors) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  fs::create_directories(ort / "liste");
  fs::copy_file(fs::path(PH_TESTDATA) / "tempo" / "faelle.json", ort / "liste" / "meine.json");
  fs::create_directory_symlink(fs::path(PH_TESTDATA) / "tempo" / "gegner", ort / "module");
  // The stand-ins' modules themselves in a working folder.
  fs::create_directories(ort / "eigen");
  for (const auto& e : fs::directory_iterator(fs::path(PH_TESTDATA) / "tempo" / "gegner"))
    fs::create_symlink(e.path(), ort / "eigen" / e.path().filename());
  const std::string module = std::string("PYTHONPATH=") + PH_TESTDATA + "/tempo/gegner";
  const struct {
    std::string ordner, faelle, umgebung;
  } faelle[] = {
      {".", "liste/meine.json", module},
      {".", "./liste/../liste/meine.json", module},
      {".", "liste/meine.json", "PYTHONPATH=module"},
      {".", "liste/meine.json", "PYTHONPATH=/nonexistent::./module"},
      {"eigen", "../liste/meine.json", "PYTHONPATH=:"},
      // What `export PYTHONPATH=$PYTHONPATH:/opt/x` makes of an unset variable.
      {"eigen", "../liste/meine.json", "PYTHONPATH=:/nonexistent/x"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ordner + ": " + f.faelle + " " + f.umgebung);
    const Ergebnis e =
        starte("cd " + (ort / f.ordner).string() + " && " + befehl("--gegner aer,qsim --faelle " + f.faelle, f.umgebung));
    ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    EXPECT_NE(e.aus.find("Klein 6: Kern exakt "), std::string::npos) << e.aus;
    EXPECT_EQ(e.aus.find("lief nicht durch"), std::string::npos) << e.aus;
    EXPECT_EQ(e.aus.find("Kein Vergleich"), std::string::npos) << e.aus;
    EXPECT_NE(e.aus.find("Qiskit Aer: Unser Kern ist bis zu "), std::string::npos) << e.aus;
    EXPECT_NE(e.aus.find("qsim: Unser Kern ist bis zu "), std::string::npos) << e.aus;
  }
}

// Another user's "qiskit" in the temporary folder, which every user may write to, is never run, whatever
// PYTHONPATH holds; the search and the run leave nothing there.
TEST_F(PhasenhofTempo, NoCompetitorLoadsCodeFromTheTemporaryFolder) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path tmp = ort / "tmp";
  fs::create_directories(tmp / "qiskit");
  fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(tmp / "qiskit" / "__init__.py") << "open('" << (ort / "marke").string() << "', 'a').write('qiskit\\n')\n";
  fs::create_directories(ort / "start");
  for (const char* pfad : {":/nonexistent/x", ":"}) {
    SCOPED_TRACE(pfad);
    const Ergebnis e = starte("cd " + (ort / "start").string() + " && " +
                              befehl("--gegner alle", "TMPDIR=" + tmp.string() + " PYTHONPATH=" + pfad));
    EXPECT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    EXPECT_FALSE(fs::exists(ort / "marke")) << "Code aus dem temporären Ordner lief";
    fs::remove(ort / "marke");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1);
  }
}

// A temporary folder shared without the sticky bit (open to all, or a group's): another user could rename the
// competitors' working folder or the case list's copy aside and put their own in its place. A run with
// competitors is refused before anything runs, naming the folder and the cause, and nothing is made there.
TEST_F(PhasenhofTempo, ASharedTemporaryFolderWithoutTheStickyBitIsRefused) {
  ASSERT_EQ(::chmod(ort.c_str(), 0755), 0);
  if (!plattform::testhilfe::fuerAndereErreichbar(ort)) GTEST_SKIP() << "other users cannot reach " << ort;
  const fs::path tmp = ort / "geteilt";
  const std::string liste = std::string(PH_TESTDATA) + "/tempo/faelle.json";
  // A group's with another user in it; the user's own private group would be theirs alone.
  const std::optional<gid_t> mitAnderen = plattform::testhilfe::gruppeMitAnderen();
  for (const mode_t modus : {0777, 02775}) {
    SCOPED_TRACE(modus);
    if (modus == 02775 && !mitAnderen) continue;
    fs::create_directories(tmp);
    if (modus == 02775) {
      ASSERT_EQ(::chown(tmp.c_str(), static_cast<uid_t>(-1), *mitAnderen), 0);
    }
    ASSERT_EQ(::chmod(tmp.c_str(), modus), 0);
    // No cache folder to give way to.
    const std::string umgebung =
        "TMPDIR=" + tmp.string() + " XDG_CACHE_HOME=/dev/null/cache PYTHONPATH=" + PH_TESTDATA + "/tempo/gegner";
    const std::string grund = "Im temporären Ordner „" + tmp.string() +
                              "“ lässt sich kein Arbeitsordner anlegen (andere Benutzer dürfen in den Ordner schreiben). " +
                              plattform::kAndererTemporaerOrdner +
                              " Mit „--gegner keine“ misst phasenhof-tempo den Kern allein.";
    const Ergebnis e = starte(befehl("--umfang kurz --gegner aer --faelle " + liste, umgebung));
    EXPECT_EQ(e.status, 1) << e.aus;
    EXPECT_EQ(lies(ort / "fehler.txt"), "Suche Python-Umgebungen …\nphasenhof-tempo: " + grund + "\n");
    EXPECT_TRUE(fs::is_empty(tmp));
    // The library alone puts nothing there.
    const Ergebnis allein =
        starte("cat " + liste + " | " + befehl("--umfang kurz --gegner keine --faelle /dev/stdin", umgebung));
    EXPECT_EQ(allein.status, 0) << allein.aus << lies(ort / "fehler.txt");
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove_all(tmp);
  }
}

// A temporary folder that only the user can change is used for the competitors: one open to all inside a
// folder nobody else may pass, one whose group holds nobody but the user (as `mkdir ~/tmp` makes it with the
// umask 002), and the user's own folder in a sandbox's user namespace that maps only the user, where the
// system's folders show as nobody's.
TEST_F(PhasenhofTempo, ATemporaryFolderOnlyTheUserCanChangeIsUsed) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  ASSERT_EQ(::chmod(ort.c_str(), 0755), 0);
  const bool erreichbar = plattform::testhilfe::fuerAndereErreichbar(ort);
  const std::string gegner = " PYTHONPATH=" + std::string(PH_TESTDATA) + "/tempo/gegner";
  const auto misst = [&](const std::string& vorne, const fs::path& tmp) {
    SCOPED_TRACE(tmp);
    const Ergebnis e = starte(vorne + befehl("--umfang kurz --gegner aer", "TMPDIR=" + tmp.string() + gegner));
    EXPECT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    EXPECT_NE(e.aus.find("Qiskit Aer: Unser Kern ist bis zu "), std::string::npos) << e.aus << lies(ort / "fehler.txt");
    EXPECT_TRUE(fs::is_empty(tmp));
  };
  fs::create_directories(ort / "zu" / "offen");
  ASSERT_EQ(::chmod((ort / "zu" / "offen").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((ort / "zu").c_str(), 0700), 0);
  misst("", ort / "zu" / "offen");

  const std::optional<gid_t> nurMeine = plattform::testhilfe::gruppeNurMeine();
  if (nurMeine && erreichbar) {
    fs::create_directory(ort / "gruppe");
    ASSERT_EQ(::chown((ort / "gruppe").c_str(), static_cast<uid_t>(-1), *nurMeine), 0);
    ASSERT_EQ(::chmod((ort / "gruppe").c_str(), 0775), 0);
    misst("", ort / "gruppe");
  } else {
    std::cout << "[ SKIPPED  ] the private group's folder: this user's group is not theirs alone, or other users "
                 "cannot reach " << ort << "\n";
  }

  // Root gives up root for a user of the sandbox's own, as a person runs it.
  const std::string sandkasten =
      (::geteuid() == 0 ? "setpriv --reuid=" + std::to_string(plattform::testhilfe::kSandkastenNutzer) +
                              " --regid=" + std::to_string(plattform::testhilfe::kSandkastenNutzer) + " --clear-groups "
                        : std::string()) +
      "unshare --user --map-current-user ";
  if (starte(sandkasten + "true").status != 0) {
    std::cout << "[ SKIPPED  ] the sandbox: unshare --user --map-current-user is refused here\n";
    return;
  }
  if (!erreichbar) {
    std::cout << "[ SKIPPED  ] the sandbox: its user cannot reach " << ort << "\n";
    return;
  }
  fs::create_directory(ort / "eigen");
  ASSERT_EQ(::chmod((ort / "eigen").c_str(), 0700), 0);
  if (::geteuid() == 0) {
    for (const auto& e : fs::recursive_directory_iterator(ort))
      ASSERT_EQ(::lchown(e.path().c_str(), plattform::testhilfe::kSandkastenNutzer, plattform::testhilfe::kSandkastenNutzer), 0);
    ASSERT_EQ(::chown(ort.c_str(), plattform::testhilfe::kSandkastenNutzer, plattform::testhilfe::kSandkastenNutzer), 0);
  }
  misst(sandkasten + "env ", ort / "eigen");
}

// The working folder was removed before the start (a shell in a rebuilt folder): "../gegner" in PYTHONPATH
// cannot mean for the competitors, who work in a private folder in the temporary folder, what it meant in
// that folder; passed on, it would name the temporary folder's "gegner", another user's. The search is
// refused naming the entry, and nothing of that folder runs.
TEST_F(PhasenhofTempo, ARelativeSearchPathFromARemovedWorkingFolderIsRefused) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path tmp = ort / "tmp";
  fs::create_directories(tmp / "gegner" / "qiskit");
  fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
  const std::string marke = "open('" + (ort / "marke").string() + "', 'a').write(__name__ + '\\n')\n";
  std::ofstream(tmp / "gegner" / "qiskit" / "__init__.py") << marke;
  std::ofstream(tmp / "gegner" / "sitecustomize.py") << marke;
  const fs::path weg = ort / "weg";
  // Any variable's relative path: Python's byte-code folder too.
  const struct {
    const char* umgebung;
    const char* eintrag;
  } faelle[] = {
      {"PYTHONPATH=../gegner", "Ein Eintrag in PYTHONPATH ist ein relativer Pfad und"},
      {"PYTHONPATH=../gegner:", "Ein Eintrag in PYTHONPATH ist ein relativer Pfad und"},
      {"PYTHONPYCACHEPREFIX=../pyc", "PYTHONPYCACHEPREFIX ist ein relativer Pfad und"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.umgebung);
    const Ergebnis e = starte("mkdir " + weg.string() + " && cd " + weg.string() + " && rmdir " + weg.string() + " && " +
                              befehl("--gegner alle", "TMPDIR=" + tmp.string() + " " + f.umgebung));
    EXPECT_EQ(e.status, 1) << e.aus;
    EXPECT_EQ(lies(ort / "fehler.txt"), "Suche Python-Umgebungen …\nphasenhof-tempo: " + std::string(f.eintrag) +
                                            " lässt sich nicht zum vollen Pfad machen (der aktuelle Ordner ist "
                                            "gelöscht). Mit „--gegner keine“ misst phasenhof-tempo den Kern allein.\n");
    EXPECT_FALSE(fs::exists(ort / "marke")) << "Code aus dem temporären Ordner lief";
    fs::remove(ort / "marke");
  }
}

// --python named from a working folder that was removed and made anew from another terminal (as after
// `rm -rf build; mkdir build`): "../venv" means nothing any more. Resolved later, from where a competitor
// works, it would name the temporary folder's "venv", another user's. It is refused naming the cause, and
// no interpreter runs; a full name still works from there.
TEST_F(PhasenhofTempo, ARelativePythonFromARemovedWorkingFolderIsRefused) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path tmp = ort / "tmp";
  fs::create_directories(tmp);
  fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
  // The person's environment beside the removed folder, another's where a competitor's folder leads.
  const std::string meine = umgebungMitGegnern(ort / "venv", "0.99.7+meine");
  umgebungMitGegnern(tmp / "venv", "0.99.6+fremde");
  for (const std::string genannt : {"../venv", "../venv/bin/python3"}) {
    SCOPED_TRACE(genannt);
    const fs::path weg = ort / "build";
    const Ergebnis e = starte("mkdir " + weg.string() + " && cd " + weg.string() + " && rm -r " + weg.string() +
                              " && mkdir " + weg.string() + " && " +
                              befehl("--gegner aer --python " + genannt, "TMPDIR=" + tmp.string()));
    EXPECT_EQ(e.status, 1) << e.aus;
    EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: --python " + genannt +
                                            ": Der Name lässt sich nicht zum vollen Pfad machen (der aktuelle Ordner "
                                            "ist gelöscht).\n");
    EXPECT_FALSE(fs::exists(ort / "marke")) << "lief: " << lies(ort / "marke");
    fs::remove(ort / "marke");
    fs::remove_all(weg);
  }
  // Named in full, the person's environment is found from there.
  const fs::path weg = ort / "build";
  const Ergebnis e = starte("mkdir " + weg.string() + " && cd " + weg.string() + " && rm -r " + weg.string() + " && " +
                            befehl("--gegner aer --python " + (ort / "venv").string(), "TMPDIR=" + tmp.string()));
  EXPECT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(lies(ort / "fehler.txt").find("  Qiskit Aer 0.99.7+meine (" + meine + ")\n"), std::string::npos)
      << lies(ort / "fehler.txt");
  EXPECT_EQ(lies(ort / "marke").find("fremde"), std::string::npos) << lies(ort / "marke");
}

// pyenv as people use it: its shim, first on the search path, runs the version that the first
// ".python-version" upward from the folder it starts in names, else the default. Started in a project pinned
// to a version, phasenhof-tempo finds, names and times the Aer of that version, which the person's python3
// there imports; elsewhere the default's. A ".python-version" that another user planted in the temporary
// folder, above where the competitors work, chooses nothing.
TEST_F(PhasenhofTempo, AVersionManagersShimRunsTheVersionOfThePersonsFolder) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path versionen = ort / "pyenv" / "versions";
  const std::string eins = umgebungMitGegnern(versionen / "eins", "0.99.8+eins");
  const std::string zwei = umgebungMitGegnern(versionen / "zwei", "0.99.9+zwei");
  const fs::path shims = ort / "pyenv" / "shims";
  plattform::testhilfe::versionsShimSchreiben(shims / "python3", versionen, eins);
  const fs::path tmp = ort / "tmp";
  fs::create_directories(tmp);
  fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
  fs::create_directories(ort / "proj" / "build");
  std::ofstream(ort / "proj" / ".python-version") << "zwei\n";
  fs::create_directories(ort / "woanders");
  const std::string umgebung = "PATH=" + shims.string() + ":/usr/bin:/bin TMPDIR=" + tmp.string();
  const struct {
    fs::path ordner;
    std::string python, version, andere;
    bool gepflanzt;  // another user's ".python-version" naming the other version in the temporary folder
  } faelle[] = {
      {ort / "proj" / "build", zwei, "0.99.9+zwei", "eins", false},
      {ort / "woanders", eins, "0.99.8+eins", "zwei", true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ordner);
    fs::remove(tmp / ".python-version");
    if (f.gepflanzt) std::ofstream(tmp / ".python-version") << f.andere << "\n";
    // The person's python3 there.
    const Ergebnis selbst = starte("cd " + f.ordner.string() + " && " + umgebung +
                                   " python3 -c 'import qiskit_aer, sys; print(sys.executable, end=\"\")'");
    ASSERT_EQ(selbst.aus, f.python);
    fs::remove(ort / "marke");
    const Ergebnis e = starte("cd " + f.ordner.string() + " && " + befehl("--gegner aer", umgebung));
    ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    EXPECT_NE(lies(ort / "fehler.txt").find("  Qiskit Aer " + f.version + " (" + f.python + ")\n"), std::string::npos)
        << lies(ort / "fehler.txt");
    EXPECT_NE(e.aus.find("Qiskit Aer: Unser Kern ist bis zu "), std::string::npos) << e.aus;
    EXPECT_NE(lies(ort / "bericht.html").find("Qiskit Aer " + f.version), std::string::npos);
    // Every competitor that ran, probe and measurements, was of that version.
    EXPECT_NE(lies(ort / "marke").find(f.version), std::string::npos);
    EXPECT_EQ(lies(ort / "marke").find(f.andere), std::string::npos) << lies(ort / "marke");
  }
}

// A relative HOME or PYTHONUSERBASE names, for the user's own python, a folder from the working folder, and
// a competitor installed in the user's site there is found; the competitors, working in another folder,
// find it too.
TEST_F(PhasenhofTempo, ACompetitorInTheUsersSiteIsFoundFromARelativeHomeOrUserBase) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const Ergebnis version = starte("/usr/bin/python3 -c 'import sys; print(\"python%d.%d\" % sys.version_info[:2], end=\"\")'");
  ASSERT_EQ(version.status, 0);
  const struct {
    std::string umgebung;
    fs::path site;
  } faelle[] = {
      {"HOME=heim", ort / "heim" / ".local" / "lib" / version.aus / "site-packages"},
      {"PYTHONUSERBASE=./basis", ort / "basis" / "lib" / version.aus / "site-packages"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.umgebung);
    fs::create_directories(f.site);
    for (const auto& e : fs::directory_iterator(fs::path(PH_TESTDATA) / "tempo" / "gegner"))
      fs::create_symlink(e.path(), f.site / e.path().filename());
    // As the user's own python sees it there.
    ASSERT_EQ(starte("cd " + ort.string() + " && " + f.umgebung + " /usr/bin/python3 -c 'import qiskit_aer'").status, 0);
    const Ergebnis e = starte("cd " + ort.string() + " && " + befehl("--umfang kurz --gegner aer", f.umgebung));
    ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    EXPECT_NE(e.aus.find("Qiskit Aer: Unser Kern ist bis zu "), std::string::npos) << e.aus;
    fs::remove_all(f.site);
  }
}

// A temporary folder that is not there, with no cache folder to give way to, is named with its cause when
// competitors are to be searched; the library alone needs none.
TEST_F(PhasenhofTempo, AMissingTemporaryFolderIsNamedWhenCompetitorsAreAskedFor) {
  // No cache folder to give way to.
  const std::string fehlt = "TMPDIR=" + (ort / "fehlt").string() + " XDG_CACHE_HOME=/dev/null/cache";
  const Ergebnis e = starte(befehl("--gegner alle", fehlt));
  EXPECT_EQ(e.status, 1) << e.aus;
  EXPECT_EQ(e.aus, "");
  EXPECT_EQ(lies(ort / "fehler.txt"), "Suche Python-Umgebungen …\nphasenhof-tempo: Im temporären Ordner „" +
                                          (ort / "fehlt").string() +
                                          "“ lässt sich kein Arbeitsordner anlegen (Ordner nicht vorhanden). " +
                                          plattform::kAndererTemporaerOrdner +
                                          " Mit „--gegner keine“ misst phasenhof-tempo den Kern allein.\n");
  EXPECT_FALSE(fs::exists(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json"));
  const Ergebnis allein = starte(befehl("--gegner keine", fehlt));
  EXPECT_EQ(allein.status, 0) << allein.aus << lies(ort / "fehler.txt");
  EXPECT_FALSE(fs::exists(ort / "fehlt"));
}

// A case list handed over as a shell hands it over: standard input from a file or from a pipe, a named pipe,
// a process substitution. It is read once, and the competitor measures exactly the cases the library
// measured (the library alone all of them too); the private copy they read is gone when the program has
// ended.
TEST_F(PhasenhofTempo, ACaseListFromAPipeOrStandardInputReachesTheCompetitor) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string liste = std::string(PH_TESTDATA) + "/tempo/faelle.json";
  const fs::path rohr = ort / "rohr", tmp = ort / "tmp";
  ASSERT_EQ(mkfifo(rohr.c_str(), 0600), 0);
  fs::create_directories(tmp);
  const std::string umgebung = std::string("PYTHONPATH=") + PH_TESTDATA + "/tempo/gegner TMPDIR=" + tmp.string();
  const std::string messen = "--umfang kurz --gegner aer --faelle ";
  const struct {
    const char* fall;
    std::string befehl;
    bool gegner = true;
  } faelle[] = {
      {"standard input from a file", befehl(messen + "/dev/stdin", umgebung) + " < " + liste},
      {"standard input from a pipe", "cat " + liste + " | " + befehl(messen + "/dev/stdin", umgebung)},
      {"a named pipe", "cat " + liste + " > " + rohr.string() + " & " + befehl(messen + rohr.string(), umgebung)},
      {"a process substitution", "bash -c '" + befehl(messen + "<(cat " + liste + ")", umgebung) + "'"},
      {"the library alone, from a pipe",
       "cat " + liste + " | " + befehl("--umfang kurz --gegner keine --faelle /dev/stdin", umgebung), false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    const Ergebnis e = starteHoechstens(f.befehl, std::chrono::minutes(5));
    // A writer still waiting for a reader of the named pipe ends now.
    ::close(::open(rohr.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    for (const char* fall : {"Klein 4", "Klein 5", "Klein 6"})
      EXPECT_NE(e.aus.find(std::string(fall) + ": Kern exakt "), std::string::npos) << fall << "\n" << e.aus;
    EXPECT_EQ(e.aus.find("lief nicht durch"), std::string::npos) << e.aus;
    EXPECT_EQ(e.aus.find(" von 3 Schaltungen") != std::string::npos, f.gegner) << e.aus;
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
  }
}

// A case list overwritten while the search probes the interpreters (a stand-in interpreter in the home's
// pyenv does it when probed), broken off or with other cases: the run times the list as it was at the start,
// the library and a competitor alike, whether or not a competitor is found.
TEST_F(PhasenhofTempo, AListReplacedDuringTheSearchIsNotWhatGetsTimed) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path liste = ort / "liste.json", neu = ort / "neu.json";
  const fs::path python = ort / ".pyenv" / "versions" / "ueberschreibt" / "bin" / "python";
  fs::create_directories(python.parent_path());
  std::ofstream(python) << "#!/bin/sh\ncat '" << neu.string() << "' > '" << liste.string() << "'\nexit 1\n";
  fs::permissions(python, fs::perms::owner_all);
  const std::string ersetzt = R"([{"case":"Ersetzt 2","qubits":2,"gates":[["h",[0],[]],["cx",[0,1],[]]]}])";
  const struct {
    const char* fall;
    std::string neu, gegner, umgebung;
  } faelle[] = {
      {"broken off, no competitor found", R"([{"case":)", "alle", ""},
      {"other cases, no competitor found", ersetzt, "alle", ""},
      {"other cases, with a competitor", ersetzt, "aer", std::string("PYTHONPATH=") + PH_TESTDATA + "/tempo/gegner"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    fs::copy_file(fs::path(PH_TESTDATA) / "tempo" / "faelle.json", liste, fs::copy_options::overwrite_existing);
    std::ofstream(neu) << f.neu;
    const Ergebnis e = starteHoechstens(
        befehl("--umfang kurz --gegner " + f.gegner + " --faelle " + liste.string(), f.umgebung), std::chrono::minutes(4));
    const std::string fehler = lies(ort / "fehler.txt");
    EXPECT_EQ(lies(liste), f.neu) << "the stand-in was not probed\n" << fehler;
    EXPECT_EQ(e.status, 0) << e.aus << fehler;
    EXPECT_EQ(fehler.find("kein anderer Simulator gefunden") != std::string::npos, f.gegner == "alle") << fehler;
    for (const char* fall : {"Klein 4", "Klein 5", "Klein 6"})
      EXPECT_NE(e.aus.find(std::string(fall) + ": Kern exakt "), std::string::npos) << fall << "\n" << e.aus;
    EXPECT_EQ(e.aus.find("Ersetzt"), std::string::npos) << e.aus;
    EXPECT_EQ(e.aus.find("lief nicht durch"), std::string::npos) << e.aus;
    EXPECT_EQ(e.aus.find("Qiskit Aer: Unser Kern ist bis zu ") != std::string::npos, f.gegner == "aer") << e.aus;
    EXPECT_EQ(lies(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json").find("Ersetzt"), std::string::npos);
  }
}

// A case list that cannot be used is refused before anything runs, naming it by its full path with the
// cause; no search for simulators, nothing measured, nothing stored. As root the unreadable file is tried as
// the user "nobody".
TEST_F(PhasenhofTempo, ACaseListThatCannotBeReadIsRefusedWithItsPathAndCause) {
  const bool root = geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "as root without setpriv";
  std::ofstream(ort / "datei.txt") << "kein Ordner";
  std::ofstream(ort / "zahlen.json") << "[1, 2]";
  std::ofstream(ort / "leer.json") << "";
  std::ofstream(ort / "geheim.json") << "[]";
  {
    std::ofstream gross(ort / "gross.json");
  }
  fs::resize_file(ort / "gross.json", (64u << 20) + 1);
  EXPECT_TRUE(!root || starte("chown -R 65534:65534 " + ort.string()).status == 0);
  ASSERT_EQ(chmod((ort / "geheim.json").c_str(), 0), 0);
  const std::string alsNutzer = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const std::string o = ort.string();
  const struct {
    std::string faelle, meldung, vorweg = "", davor = "";
  } faelle[] = {
      {o + "/fehlt.json", "Die Datei " + o + "/fehlt.json gibt es nicht."},
      {"fehlt.json", "Die Datei " + o + "/fehlt.json gibt es nicht."},
      {o + "/datei.txt/x.json", "Die Datei " + o + "/datei.txt/x.json gibt es nicht (ein Teil des Pfads ist kein Ordner)."},
      {o, "An der Stelle " + o + " liegt ein Ordner."},
      {o + "/geheim.json", "Die Schaltungen lassen sich nicht aus " + o + "/geheim.json lesen (keine Berechtigung).",
       alsNutzer},
      {o + "/gross.json", "Die Schaltungen lassen sich nicht aus " + o + "/gross.json lesen (Datei zu groß)."},
      {"/dev/stdin", "Die Schaltungen lassen sich nicht aus /dev/stdin lesen (Datei zu groß).", "",
       "head -c " + std::to_string((64u << 20) + 1) + " /dev/zero | "},
      {o + "/zahlen.json", "Die Datei " + o + "/zahlen.json enthält keine Liste von Schaltungen."},
      {o + "/leer.json", "Die Datei " + o + "/leer.json enthält keine Liste von Schaltungen."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.faelle);
    const Ergebnis e = starte("cd " + o + " && " + f.davor + befehl("--faelle " + f.faelle, f.vorweg));
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.aus, "");
    EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: --faelle " + f.faelle + ": " + f.meldung + "\n");
  }
  // An empty name is no name, not the bundled list.
  const Ergebnis e = starte(befehl("--faelle ''"));
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.aus, "");
  EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: --faelle: Der Name der Datei ist leer.\n");
  EXPECT_FALSE(fs::exists(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json"));
}

TEST_F(PhasenhofTempo, ReportPlaceIsCheckedBeforeAnythingRuns) {
  std::ofstream(ort / "datei.txt") << "kein Ordner";
  // Links are checked where they lead: into a folder that is not there, and onto themselves.
  fs::create_symlink("fehlt/x.html", ort / "verweis.html");
  fs::create_symlink("schleife.html", ort / "schleife.html");
  const struct {
    std::string ziel, meldung;
  } faelle[] = {
      {"/nonexistent/dir/x.html", "Den Ordner /nonexistent/dir gibt es nicht."},
      {(ort / "fehlt" / "x.html").string(), "Den Ordner " + (ort / "fehlt").string() + " gibt es nicht."},
      {(ort / "datei.txt" / "x.html").string(), (ort / "datei.txt").string() + " ist kein Ordner."},
      {ort.string(), "An der Stelle " + ort.string() + " liegt ein Ordner."},
      // The folder is there, but the file cannot be made in it.
      {"/proc/x.html",
       "Der Bericht lässt sich nicht nach /proc/x.html schreiben (in diesem Ordner lassen sich keine Dateien "
       "anlegen)."},
      {(ort / (std::string(256, 'n') + ".html")).string(),
       "Der Bericht lässt sich nicht nach " + (ort / (std::string(256, 'n') + ".html")).string() +
           " schreiben (Name zu lang)."},
      {(ort / "verweis.html").string(), "Den Ordner " + (ort / "fehlt").string() +
                                            " gibt es nicht (dorthin führt die Verknüpfung " +
                                            (ort / "verweis.html").string() + ")."},
      {(ort / "schleife.html").string(), "Der Verknüpfung " + (ort / "schleife.html").string() +
                                             " lässt sich nicht folgen (zu viele Verweise hintereinander)."},
  };
  for (const auto& f : faelle) {
    // The later --html wins; no search for simulators and no measuring before the refusal.
    const Ergebnis e = starte(befehl("--umfang kurz --html " + f.ziel));
    EXPECT_EQ(e.status, 1) << f.ziel;
    EXPECT_EQ(e.aus, "") << f.ziel;
    EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: --html " + f.ziel + ": " + f.meldung + "\n");
  }
  // An empty name is no name (not the folder it would be read as).
  const Ergebnis e = starte(befehl("--umfang kurz --html ''"));
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: --html: Der Name der Datei ist leer.\n");
  EXPECT_FALSE(fs::exists(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json"));
}

// A name the file system takes is written, up to its limit, after the whole run.
TEST_F(PhasenhofTempo, AReportNameUpToTheLimitIsWritten) {
  const fs::path html = ort / (std::string(250, 'b') + ".html");
  const Ergebnis e = starte(befehl("--umfang kurz --gegner keine --html " + html.string()));
  ASSERT_EQ(e.status, 0) << lies(ort / "fehler.txt");
  EXPECT_NE(lies(html).find("<b>Klein 4</b>"), std::string::npos);
  EXPECT_NE(lies(ort / "fehler.txt").find("\nHTML: " + html.string() + "\n"), std::string::npos);
}

// The stored report is a link, as a user keeps reports beside other files. A target not there yet is no
// report: nothing is said at the start, and the run's report is written through the link. A target in a
// folder that is not there (a disk not mounted now) is refused at the end naming the link and that folder,
// a loop with its cause; a damaged target is kept aside at its own place. The link always stays.
TEST_F(PhasenhofTempo, AStoredReportThatIsALinkStaysALink) {
  const fs::path tempo = ort / "daten" / "phasenhof" / "Tempo";
  const fs::path letzter = tempo / "letzter.json";
  const fs::path berichte = ort / "berichte", platte = ort / "platte";
  const struct {
    const char* fall;
    fs::path verweis;
    std::string ziel;  // what lies at berichte/tempo.json before; nothing when empty
    std::string amAnfang;  // what the start says first; nothing when empty
    std::string gespeichert;  // the cause why the report was not stored; stored when empty
  } faelle[] = {
      {"Ziel noch nicht da", "../../../berichte/tempo.json", "", "", ""},
      {"Platte nicht eingehängt", platte / "berichte" / "tempo.json", "", "",
       "die Verknüpfung „" + letzter.string() + "“ führt in den Ordner „" + (platte / "berichte").string() +
           "“, den es nicht gibt"},
      {"Verknüpfung auf sich selbst", "letzter.json", "",
       "„" + letzter.string() + "“ ließ sich nicht lesen (zu viele Verweise hintereinander). Phasenhof lässt die "
       "Verknüpfung, wie sie ist, und sichert nichts darin.\n",
       "zu viele Verweise hintereinander"},
      {"Ziel beschädigt", "../../../berichte/tempo.json", "{\"umfang\": ",
       "„tempo.json“, das Ziel der Verknüpfung „" + letzter.string() + "“, ließ sich nicht lesen (kein vollständiger "
       "Bericht). Phasenhof hat die Datei unverändert aufbewahrt als „" + (berichte / "tempo.json").string() +
       ".unlesbar-",
       ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    fs::remove_all(ort / "daten");
    fs::remove_all(berichte);
    fs::create_directories(tempo);
    fs::create_directories(berichte);
    fs::create_directories(platte);
    fs::create_symlink(f.verweis, letzter);
    if (!f.ziel.empty()) std::ofstream(berichte / "tempo.json", std::ios::binary) << f.ziel;
    const Ergebnis e = starte(befehl("--umfang kurz --gegner keine"));
    const std::string fehler = lies(ort / "fehler.txt");
    EXPECT_EQ(e.status, f.gespeichert.empty() ? 0 : 1) << fehler;
    if (f.amAnfang.empty()) {
      EXPECT_EQ(fehler.find("ließ sich nicht lesen"), std::string::npos) << fehler;
    } else {
      EXPECT_EQ(fehler.rfind(f.amAnfang, 0), 0u) << fehler;
    }
    if (f.gespeichert.empty()) {
      EXPECT_NE(fehler.find("\nBericht: " + letzter.string() + "\n"), std::string::npos) << fehler;
      EXPECT_NE(lies(berichte / "tempo.json").find("\"umfang\": \"kurz\""), std::string::npos);
    } else {
      EXPECT_NE(fehler.find("Der Bericht ließ sich nicht speichern: " + letzter.string() + " (" + f.gespeichert +
                            ").\n"),
                std::string::npos)
          << fehler;
    }
    if (!f.ziel.empty()) {
      // The damaged bytes lie beside the target, under the name the start gave.
      std::vector<fs::path> kopien;
      for (const auto& eintrag : fs::directory_iterator(berichte))
        if (eintrag.path().filename() != "tempo.json") kopien.push_back(eintrag.path());
      ASSERT_EQ(kopien.size(), 1u);
      EXPECT_EQ(lies(kopien[0]), f.ziel);
      EXPECT_NE(fehler.find("„" + kopien[0].string() + "“"), std::string::npos) << fehler;
    }
    ASSERT_TRUE(fs::is_symlink(letzter));
    EXPECT_EQ(fs::read_symlink(letzter), f.verweis);
    EXPECT_EQ(std::distance(fs::directory_iterator(tempo), {}), 1);
    EXPECT_TRUE(fs::is_empty(platte));
    EXPECT_NE(lies(ort / "bericht.html").find("<b>Klein 4</b>"), std::string::npos);
  }
}

// An earlier report in a place that takes no new one: the run ends with a German message naming the file
// and its cause, status 1, no "Bericht:" line, and the earlier report as it was; the page is written. As
// root the read-only folder is tried as the user "nobody" (setpriv), the full disk on a 300 KB tmpfs.
TEST_F(PhasenhofTempo, AReportThatWasNotStoredIsAFailure) {
  ASSERT_EQ(starte(befehl("--umfang kurz --gegner keine")).status, 0) << lies(ort / "fehler.txt");
  const fs::path tempo = ort / "daten" / "phasenhof" / "Tempo";
  const fs::path letzter = tempo / "letzter.json";
  const std::string frueher = lies(letzter);
  ASSERT_FALSE(frueher.empty());
  const auto nichtGespeichert = [&](const std::string& vorweg, const std::string& grund) {
    SCOPED_TRACE(grund);
    fs::remove(ort / "bericht.html");
    const Ergebnis e = starte(befehl("--umfang kurz --gegner keine", vorweg));
    const std::string fehler = lies(ort / "fehler.txt");
    EXPECT_EQ(e.status, 1) << fehler;
    EXPECT_NE(e.aus.find("Klein 6: Kern exakt "), std::string::npos) << e.aus;
    EXPECT_NE(fehler.find("Der Bericht ließ sich nicht speichern: " + letzter.string() + " (" + grund + ").\n"),
              std::string::npos) << fehler;
    EXPECT_EQ(fehler.find("Bericht: "), std::string::npos) << fehler;
    EXPECT_NE(fehler.find("HTML: "), std::string::npos) << fehler;
    EXPECT_NE(lies(ort / "bericht.html").find("<b>Klein 4</b>"), std::string::npos);
    EXPECT_EQ(lies(letzter), frueher);
  };

  // A folder the user may not write into.
  std::string vorweg;
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "as root without setpriv";
    ASSERT_EQ(starte("chown -R 65534:65534 " + ort.string()).status, 0);
    vorweg = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  fs::permissions(tempo, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  nichtGespeichert(vorweg, "keine Berechtigung");
  fs::permissions(tempo, fs::perms::owner_write, fs::perm_options::add);

  // A full disk.
  plattform::testhilfe::KleinesDateisystem klein(tempo, "300k");
  if (!klein.bereit()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::ofstream(letzter, std::ios::binary) << frueher;
  {
    std::ofstream fueller(tempo / "fueller", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 200 && fueller; ++i) fueller << block << std::flush;
  }
  nichtGespeichert("", "Datenträger voll");
}

// Where the report cannot go, the refusal names the folder by its full path and why, before anything is
// measured: a read-only disk (a tmpfs the test mounts), a folder the user may not write into (as root the
// program runs as the user "nobody"), and the same folder as the working folder with the default name.
TEST_F(PhasenhofTempo, AReportPlaceThatCannotBeWrittenNamesItsFolderInFullAndWhy) {
  const bool root = geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "as root without setpriv";
  const std::string alsNutzer = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  EXPECT_TRUE(!root || starte("chown -R 65534:65534 " + ort.string()).status == 0);
  const fs::path zu = ort / "zu", nurLesbar = ort / "nurlesbar";
  fs::create_directories(zu);
  fs::create_directories(nurLesbar);
  ASSERT_EQ(chmod(zu.c_str(), 0555), 0);
  plattform::testhilfe::KleinesDateisystem platte(nurLesbar, "100k");
  const bool mitPlatte = platte.nurLesbar();
  const std::string umgebung = "HOME=" + ort.string() + " XDG_DATA_HOME=" + (ort / "daten").string() +
                               " XDG_CONFIG_HOME=" + (ort / "konfig").string() + " ";
  const std::string programm = std::string(PH_TEMPO) + " --faelle " + PH_TESTDATA + "/tempo/faelle.json --umfang kurz";
  const struct {
    std::string befehl, meldung;
  } faelle[] = {
      {umgebung + alsNutzer + programm + " --html " + (zu / "x.html").string(),
       "--html " + (zu / "x.html").string() + ": In den Ordner " + zu.string() +
           " lässt sich nicht schreiben (keine Berechtigung)."},
      {"cd " + zu.string() + " && " + umgebung + alsNutzer + programm,
       "--html phasenhof-tempo.html: In den Ordner " + zu.string() + " lässt sich nicht schreiben (keine Berechtigung)."},
      {"cd " + ort.string() + " && " + umgebung + alsNutzer + programm + " --html ./zu/./x.html",
       "--html ./zu/./x.html: In den Ordner " + zu.string() + " lässt sich nicht schreiben (keine Berechtigung)."},
      {mitPlatte ? umgebung + programm + " --html " + (nurLesbar / "x.html").string() : "",
       "--html " + (nurLesbar / "x.html").string() + ": In den Ordner " + nurLesbar.string() +
           " lässt sich nicht schreiben (schreibgeschütztes Dateisystem)."},
  };
  for (const auto& f : faelle) {
    if (f.befehl.empty()) continue;  // no tmpfs can be mounted here
    const Ergebnis e = starte(f.befehl + " 2>" + (ort / "fehler.txt").string());
    EXPECT_EQ(e.status, 1) << f.befehl;
    EXPECT_EQ(e.aus, "") << f.befehl;
    EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: " + f.meldung + "\n") << f.befehl;
  }
  chmod(zu.c_str(), 0755);
  EXPECT_FALSE(fs::exists(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json"));
  if (!mitPlatte) GTEST_SKIP() << "the read-only disk was left out: no tmpfs can be mounted here";
}

// A data folder the benchmark cannot use: root's of mode 0700 after a start as root with the user's home
// (for a user other than root, mode 0), or one in which no folder can be made. The program still starts at
// once, says why at the start where a stored report cannot even be looked at, runs, writes the page and
// ends with the report's cause (as root it runs as the user "nobody").
TEST_F(PhasenhofTempo, ADataFolderThatCannotBeUsedIsToldWithItsCauseAndTheRunEnds) {
  const bool root = geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "as root without setpriv";
  const std::string alsNutzer = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const fs::path daten = ort / "daten", phasenhof = daten / "phasenhof";
  const fs::path letzter = phasenhof / "Tempo" / "letzter.json";
  const struct {
    std::string fall;
    bool mitBericht;
    std::string amAnfang;
  } faelle[] = {
      {"root's folder of mode 0700", true,
       "„" + letzter.string() + "“ ließ sich nicht lesen und auch nicht beiseitelegen (keine Berechtigung). "
       "Phasenhof lässt die Datei, wie sie ist, und sichert nichts darin.\n"},
      {"a data folder in which no folder can be made", false, ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    chmod(phasenhof.c_str(), 0755);
    chmod(daten.c_str(), 0755);
    fs::remove_all(daten);
    fs::create_directories(daten);
    ASSERT_EQ(chmod(daten.c_str(), 0755), 0);
    std::string frueher;
    if (f.mitBericht) {
      ASSERT_EQ(starte(befehl("--umfang kurz --gegner keine")).status, 0) << lies(ort / "fehler.txt");
      frueher = lies(letzter);
      ASSERT_FALSE(frueher.empty());
      ASSERT_EQ(chmod(phasenhof.c_str(), root ? 0700 : 0), 0);
    } else if (!root) {
      ASSERT_EQ(chmod(daten.c_str(), 0555), 0);  // as root's of mode 0755 is to "nobody"
    }
    // The page's folder is the user's.
    EXPECT_TRUE(!root || lchown(ort.c_str(), 65534, 65534) == 0);
    fs::remove(ort / "bericht.html");
    const Ergebnis e = starteHoechstens(befehl("--umfang kurz --gegner keine", alsNutzer), std::chrono::minutes(2));
    const std::string fehler = lies(ort / "fehler.txt");
    EXPECT_EQ(e.status, 1) << fehler;
    EXPECT_NE(e.aus.find("Klein 6: Kern exakt "), std::string::npos) << e.aus;
    if (f.amAnfang.empty()) {
      EXPECT_EQ(fehler.find("ließ sich nicht lesen"), std::string::npos) << fehler;
    } else {
      EXPECT_EQ(fehler.rfind(f.amAnfang, 0), 0u) << fehler;
      EXPECT_EQ(fehler.find(f.amAnfang, 1), std::string::npos) << fehler;
    }
    EXPECT_NE(fehler.find("Der Bericht ließ sich nicht speichern: " + letzter.string() + " (keine Berechtigung).\n"),
              std::string::npos) << fehler;
    EXPECT_NE(lies(ort / "bericht.html").find("<b>Klein 4</b>"), std::string::npos);
    chmod(phasenhof.c_str(), 0755);
    EXPECT_EQ(lies(letzter), frueher);
  }
}

// A stand-in that answers 1e300 seconds: the time was never measured, so it is "lief nicht durch" in the
// summary, the page and the stored report, and no tile counts it, let alone as a win.
TEST_F(PhasenhofTempo, AHugeCompetitorTimeIsNotThroughAndNoWin) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const Ergebnis e = starte(befehl("--gegner aer", std::string("PYTHONPATH=") + PH_TESTDATA +
                                                        "/tempo/gegner PHASENHOF_ERSATZ_GEGNER=aer=riesig"));
  ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(e.aus.find("Klein 4: Kern exakt "), std::string::npos) << e.aus;
  EXPECT_NE(e.aus.find(", Qiskit Aer lief nicht durch\n"), std::string::npos) << e.aus;
  EXPECT_NE(e.aus.find("Qiskit Aer: Kein Vergleich mit Qiskit Aer möglich. Für keine Schaltung gibt es von beiden eine Zeit.\n"), std::string::npos) << e.aus;
  EXPECT_EQ(e.aus.find(" min "), std::string::npos) << e.aus;
  EXPECT_EQ(e.aus.find("bis zu"), std::string::npos) << e.aus;
  const std::string html = lies(ort / "bericht.html");
  EXPECT_NE(html.find("<b>Kein Vergleich mit Qiskit Aer möglich.</b><span>Für keine Schaltung gibt es von beiden "
                      "eine Zeit.</span>"),
            std::string::npos) << html;
  EXPECT_NE(html.find(" · Qiskit Aer lief nicht durch</span>"), std::string::npos) << html;
  EXPECT_EQ(html.find("-9223372036854775808"), std::string::npos);
  const std::string json = lies(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json");
  EXPECT_EQ(json.find("1e+300"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fehler\": \"lief nicht durch\""), std::string::npos) << json;
}

// Stand-ins that answer a time shorter than any measurement: it timed nothing, so it reads "lief nicht
// durch" like a time past the limit, and with nothing to compare the tile says so in words. A time just
// long enough counts, and its factor has a digit that is not 0.
TEST_F(PhasenhofTempo, ATimeTooShortToMeasureIsNotThroughAndNoFactorReadsZero) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  for (const char* zahl : {"1e-9", "1e-320", "5e-324", "0.0000099"}) {
    const Ergebnis e = starte(befehl("--gegner aer", std::string("PYTHONPATH=") + PH_TESTDATA +
                                                          "/tempo/gegner PHASENHOF_ERSATZ_GEGNER=aer=outer:" + zahl));
    ASSERT_EQ(e.status, 0) << zahl << e.aus << lies(ort / "fehler.txt");
    EXPECT_NE(e.aus.find(", Qiskit Aer lief nicht durch\n"), std::string::npos) << zahl << e.aus;
    EXPECT_NE(e.aus.find("Qiskit Aer: Kein Vergleich mit Qiskit Aer möglich. Für keine Schaltung gibt es von beiden eine Zeit.\n"), std::string::npos) << zahl << e.aus;
    const std::string html = lies(ort / "bericht.html");
    EXPECT_NE(html.find("<b>Kein Vergleich mit Qiskit Aer möglich.</b><span>Für keine Schaltung gibt es von beiden "
                        "eine Zeit.</span>"),
              std::string::npos) << zahl << html;
    EXPECT_NE(html.find(" · Qiskit Aer lief nicht durch</span>"), std::string::npos) << zahl << html;
    for (const char* nie : {"0,00 ms", "0,0-mal", "–-mal", "von 0 Schaltungen"}) {
      EXPECT_EQ(e.aus.find(nie), std::string::npos) << zahl << " " << nie << e.aus;
      EXPECT_EQ(html.find(nie), std::string::npos) << zahl << " " << nie;
    }
    const std::string json = lies(ort / "daten" / "phasenhof" / "Tempo" / "letzter.json");
    EXPECT_NE(json.find("\"fehler\": \"lief nicht durch\""), std::string::npos) << zahl << json;
  }

  const Ergebnis e = starte(befehl("--gegner aer", std::string("PYTHONPATH=") + PH_TESTDATA +
                                                        "/tempo/gegner PHASENHOF_ERSATZ_GEGNER=aer=outer:0.00001"));
  ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
  EXPECT_NE(e.aus.find(", Qiskit Aer 0,01 ms\n"), std::string::npos) << e.aus;
  const std::string satz = "Qiskit Aer: Unser Kern ist bis zu ";
  const size_t bis = e.aus.find(satz);
  const size_t mal = e.aus.find("-mal so schnell wie Qiskit Aer.", bis);
  ASSERT_NE(mal, std::string::npos) << e.aus;
  const std::string faktor = e.aus.substr(bis + satz.size(), mal - bis - satz.size());
  EXPECT_NE(faktor.find_first_of("123456789"), std::string::npos) << faktor;
  EXPECT_EQ(lies(ort / "bericht.html").find("0,0-mal"), std::string::npos);
}

// The summary names who was faster, as the report's tile does and with its figures: a stand-in that takes
// 100 s per case lost every case to the library, one that takes 10 µs won every case.
TEST_F(PhasenhofTempo, TheSummarySaysWhoWasFasterAsTheReportDoes) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const struct {
    const char* zeit;
    const char* zaehlung;
    bool kernSchneller;
  } faelle[] = {
      {"100", "Schneller in 3 von 3 Schaltungen.", true},
      {"0.00001", "Schneller in 0 von 3 Schaltungen.", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.zeit);
    const Ergebnis e = starte(befehl("--gegner aer", std::string("PYTHONPATH=") + PH_TESTDATA +
                                                          "/tempo/gegner PHASENHOF_ERSATZ_GEGNER=aer=outer:" + f.zeit));
    ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    const std::string satz = "Qiskit Aer: Unser Kern ist bis zu ";
    const size_t anfang = e.aus.find(satz);
    ASSERT_NE(anfang, std::string::npos) << e.aus;
    const std::string zeile = e.aus.substr(anfang, e.aus.find('\n', anfang) - anfang);
    const size_t mal = zeile.find("-mal so schnell wie Qiskit Aer. ");
    ASSERT_NE(mal, std::string::npos) << zeile;
    EXPECT_EQ(zeile.substr(mal + 32), f.zaehlung) << zeile;
    // The library at least as fast where it won, a fraction where it lost.
    const std::string faktor = zeile.substr(satz.size(), mal - satz.size());
    EXPECT_EQ(faktor.rfind("0,", 0) != 0, f.kernSchneller) << faktor;
    // The tile of the report, in the same words.
    const std::string html = lies(ort / "bericht.html");
    EXPECT_NE(html.find("<b>" + zeile.substr(12, mal + 31 - 12) + "</b><span>" + f.zaehlung + "</span>"),
              std::string::npos) << zeile << "\n" << html;
  }
}

// A scope or competitor the program does not know is a call it does not understand: said with what it
// knows, status 2, before anything runs.
TEST_F(PhasenhofTempo, UnknownScopeOrCompetitor) {
  const struct {
    const char* argumente;
    std::string meldung;  // the first line on standard error
  } faelle[] = {
      {"--umfang lang", "phasenhof-tempo: unbekannter Umfang „lang“ (möglich: kurz, normal, gruendlich)"},
      {"--gegner quest", "phasenhof-tempo: unbekannter Simulator „quest“ (bekannt: aer, qsim, lightning, "
                         "lightning-einfach, kokkos; oder alle, keine)"},
      {"--gegner aer,qiskit", "phasenhof-tempo: unbekannter Simulator „qiskit“ (bekannt: aer, qsim, lightning, "
                              "lightning-einfach, kokkos; oder alle, keine)"},
      {"--umfang", "Aufruf: phasenhof-tempo [--umfang kurz|normal|gruendlich] [--gegner alle|keine|KEY,KEY…] "
                   "[--html DATEI] [--faelle DATEI] [--python PFAD]…"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.argumente);
    EXPECT_EQ(starte(befehl(f.argumente)).status, 2);
    const std::string fehler = lies(ort / "fehler.txt");
    EXPECT_EQ(fehler.substr(0, fehler.find('\n')), f.meldung);
    EXPECT_FALSE(fs::exists(ort / "bericht.html"));
  }
}

// The person's own Python environment, where `python3 -c 'import qiskit_aer'` works: active (as `activate`
// leaves the shell: VIRTUAL_ENV, its bin first on PATH), only on PATH, or named with --python as a folder or
// as its program. A competitor there is found with that interpreter; one found nowhere names the
// interpreters asked.
TEST_F(PhasenhofTempo, ACompetitorInThePersonsOwnEnvironmentIsFound) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path venv = ort / "umgebung";
  ASSERT_EQ(starte("/usr/bin/python3 -m venv --without-pip " + venv.string()).status, 0);
  const Ergebnis site = starte(venv.string() + "/bin/python3 -c 'import sysconfig; print(sysconfig.get_path(\"purelib\"), end=\"\")'");
  ASSERT_EQ(site.status, 0);
  for (const auto& e : fs::directory_iterator(fs::path(PH_TESTDATA) / "tempo" / "gegner"))
    fs::create_symlink(e.path(), fs::path(site.aus) / e.path().filename());
  const std::string python = (venv / "bin" / "python3").string();
  ASSERT_EQ(starte(python + " -c 'import qiskit_aer'").status, 0);
  const std::string pfad = "PATH=" + (venv / "bin").string() + ":/usr/bin:/bin";
  const struct {
    std::string umgebung, argumente;
  } faelle[] = {
      {"VIRTUAL_ENV=" + venv.string() + " " + pfad, ""},
      {pfad, ""},
      {"", "--python " + venv.string()},
      {"", "--python " + python},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.umgebung + " " + f.argumente);
    const Ergebnis e = starte(befehl("--gegner aer " + f.argumente, f.umgebung));
    ASSERT_EQ(e.status, 0) << e.aus << lies(ort / "fehler.txt");
    EXPECT_NE(lies(ort / "fehler.txt").find("  Qiskit Aer 0.99.1+ersatz (" + python + ")\n"), std::string::npos)
        << lies(ort / "fehler.txt");
    EXPECT_NE(e.aus.find("Qiskit Aer: Unser Kern ist bis zu "), std::string::npos) << e.aus;
  }

  // An environment without the competitor: every interpreter asked is named, the one named first.
  const fs::path leer = ort / "leer";
  ASSERT_EQ(starte("/usr/bin/python3 -m venv --without-pip " + leer.string()).status, 0);
  if (starte("/usr/bin/python3 -c 'import qiskit_aer' 2>/dev/null").status == 0) GTEST_SKIP() << "Qiskit Aer installed";
  const Ergebnis e = starte(befehl("--gegner aer --python " + leer.string()));
  EXPECT_EQ(e.status, 1) << e.aus;
  const std::string fehler = lies(ort / "fehler.txt");
  EXPECT_NE(fehler.find("phasenhof-tempo: nicht gefunden: aer (Qiskit Aer). Gefragt: " + (leer / "bin" / "python3").string() + ", "),
            std::string::npos) << fehler;
  EXPECT_NE(fehler.find(", /usr/bin/python3"), std::string::npos) << fehler;

  // A folder without an interpreter, a file that is none, and a program that does not answer as Python (one
  // of another kind, a script that fails, an environment whose link leads nowhere) are refused before
  // anything runs, naming the folder or the program.
  fs::remove(ort / "bericht.html");
  std::ofstream(ort / "scheitert") << "#!/bin/sh\nexit 1\n";
  fs::permissions(ort / "scheitert", fs::perms::owner_all);
  fs::create_directories(ort / "kaputt" / "bin");
  fs::create_symlink("/nonexistent/python3.11", ort / "kaputt" / "bin" / "python3");
  const std::string keinPython = " antwortet nicht als Python.\n";
  for (const auto& [genannt, grund] :
       {std::pair<std::string, std::string>{ort.string(), ": In diesem Ordner liegt kein „bin/python“: " + ort.string() + "\n"},
        std::pair<std::string, std::string>{(ort / "fehlt").string(), ": " + (ort / "fehlt").string() + " ist kein ausführbares Programm.\n"},
        std::pair<std::string, std::string>{"/bin/ls", ": /bin/ls" + keinPython},
        std::pair<std::string, std::string>{(ort / "scheitert").string(), ": " + (ort / "scheitert").string() + keinPython},
        std::pair<std::string, std::string>{(ort / "kaputt").string(), ": " + (ort / "kaputt" / "bin" / "python3").string() + keinPython}}) {
    SCOPED_TRACE(genannt);
    EXPECT_EQ(starte(befehl("--gegner aer --python " + genannt)).status, 1);
    EXPECT_EQ(lies(ort / "fehler.txt"), "phasenhof-tempo: --python " + genannt + grund);
  }
  EXPECT_FALSE(fs::exists(ort / "bericht.html"));
}

}  // namespace
