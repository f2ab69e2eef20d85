/*
 * Checks the command-line setup on a throwaway install tree and home folder, the reading of a
 * shell's search path with real shells and small scripts, and the alert texts. The Kommandozeile
 * tests pass in the search path as a function and count its calls, so they show both which alert
 * comes back and whether a shell would have been asked. The ShellPfad tests point HOME at a
 * temporary folder, so the started shells read the start files written there. The remaining tests
 * need no files and compare paths and texts directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"

namespace {

namespace fs = std::filesystem;
using Meldung = Einrichten::Meldung;

// A temporary install tree with the command and a temporary home folder; nothing outside is touched.
class Kommandozeile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; the removal after it clears
    // what an earlier run with the same id left.
    wurzel_ = fs::temp_directory_path() / ("ph-einrichten-link-" + std::to_string(::getpid()));
    fs::remove_all(wurzel_);
    orte_.wurzel = wurzel_ / "inst";
    fs::create_directories(orte_.cli().parent_path());
    std::ofstream(orte_.cli()) << "#!/bin/sh\n";
    // The setup refuses a command without the execute bit, so a freshly written file would not be
    // enough.
    fs::permissions(orte_.cli(), fs::perms::owner_all);
    heim_ = wurzel_ / "heim";
    fs::create_directories(heim_);
    // The system folder does not exist, so nobody may write there: the link goes to the home folder.
    linkOrte_ = {{wurzel_ / "system-gibt-es-nicht"}, heim_ / ".local" / "bin"};
  }
  void TearDown() override { fs::remove_all(wurzel_); }

  // Runs the setup with `pfad` as the answer of the search path function. The list is copied into
  // the lambda, while the counter is the fixture's own and adds up over all calls of a test.
  Meldung einrichten(std::vector<std::string> pfad = {}, const std::string& shell = "/bin/bash") {
    return Einrichten::kommandozeileEinrichten(orte_, linkOrte_, [&, pfad] {
      ++suchpfadGefragt_;
      return pfad;
    }, shell);
  }
  fs::path link() const { return linkOrte_.eigener / "phasenhof"; }
  std::string eigener() const { return linkOrte_.eigener.string(); }

  fs::path wurzel_, heim_;
  Einrichten::Orte orte_;
  Einrichten::LinkOrte linkOrte_;
  // Stays 0 as long as the setup ends before it needs the user's search path.
  int suchpfadGefragt_ = 0;
};

TEST_F(Kommandozeile, LinkInTheHomeFolderOffTheSearchPathGivesTheLineForTheShellsStartFile) {
  // The second entry names the link's folder with a closing slash. Entries are compared as text,
  // so the folder counts as missing from the path and the alert carries the export line.
  const Meldung m = einrichten({"/usr/bin", heim_.string() + "/.local/bin/"});
  EXPECT_EQ(fs::read_symlink(link()), orte_.cli());
  EXPECT_EQ(m.titel, "Kommandozeile eingerichtet");
  EXPECT_EQ(m.text,
            "Die Verknüpfung liegt in " + eigener() +
                ". Damit das Terminal sie findet, nimm den Ordner einmal in den Suchpfad auf:\n\n"
                "export PATH=\"$HOME/.local/bin:$PATH\"\n\nDiese Zeile gehört in die Datei ~/.bashrc. Der kopierte "
                "Befehl trägt sie nur ein, wenn sie noch fehlt. Danach ein neues Terminal öffnen und „phasenhof "
                "--help“ eingeben.");
  // The grep in front keeps the line from being added twice when the command is pasted again.
  EXPECT_EQ(m.kopieren, "grep -qs '.local/bin' ~/.bashrc || echo 'export PATH=\"$HOME/.local/bin:$PATH\"' >> ~/.bashrc");
  // zsh keeps the exact words of its start file; any other shell reads ~/.profile.
  EXPECT_EQ(einrichten({}, "/usr/bin/zsh").kopieren,
            "grep -qs '.local/bin' ~/.zshrc || echo 'export PATH=\"$HOME/.local/bin:$PATH\"' >> ~/.zshrc");
  // dash has no start file of its own in these texts and stands for the shells other than bash and
  // zsh.
  EXPECT_NE(einrichten({}, "/bin/dash").text.find("in die Datei ~/.profile."), std::string::npos);
}

TEST_F(Kommandozeile, OnTheSearchPathGivesTheReadyAlertAndACorrectLinkStaysAsItIs) {
  const Meldung erwartet = {"Kommandozeile eingerichtet",
                            "Im Terminal steht jetzt „phasenhof“ bereit, zum Beispiel:\n\nphasenhof run bell.qasm --shots "
                            "2048\nphasenhof --help\n\nDie Verknüpfung liegt in " + eigener() +
                                ". Verschiebst du die App, richte sie hier neu ein.",
                            "phasenhof --help"};
  EXPECT_EQ(einrichten({"/usr/bin", eigener()}), erwartet);
  // lstat looks at the link itself; stat would follow it and give the inode of the command, which
  // stays the same even when the link is made anew.
  struct stat vorher {};
  ASSERT_EQ(::lstat(link().c_str(), &vorher), 0);
  EXPECT_EQ(einrichten({eigener()}), erwartet);
  // An empty search path changes only the alert; the link is left alone here too.
  EXPECT_EQ(einrichten({}).kopieren, einrichten_texte::cliNichtImSuchpfad(eigener(), "/bin/bash").kopieren);
  struct stat nachher {};
  ASSERT_EQ(::lstat(link().c_str(), &nachher), 0);
  // The same inode after two further setups is the sign that the link was not removed and made
  // again.
  EXPECT_EQ(vorher.st_ino, nachher.st_ino);
  EXPECT_EQ(fs::read_symlink(link()), orte_.cli());
}

TEST_F(Kommandozeile, LinksToOtherDestinationsAreReplaced) {
  // An absolute path elsewhere, the right file spelled with "/./", and a relative path. The second
  // shows that the stored text decides, not the file it leads to.
  for (const fs::path& ziel : {fs::path("/opt/alt/phasenhof"), orte_.cli().parent_path() / "." / "phasenhof",
                              fs::path("relativ/phasenhof")}) {
    fs::create_directories(linkOrte_.eigener);
    // Clears the link the round before left, since create_symlink fails on an existing name.
    fs::remove(link());
    fs::create_symlink(ziel, link());
    EXPECT_EQ(einrichten({eigener()}).titel, "Kommandozeile eingerichtet") << ziel;
    EXPECT_EQ(fs::read_symlink(link()), orte_.cli()) << ziel;
  }
}

// Tries a plain file first, then a folder. Neither is a symbolic link, so the setup must stop
// before any removal.
TEST_F(Kommandozeile, AFileOrFolderOfTheNameIsNeverChanged) {
  const Meldung belegt = {"Schon belegt",
                          "In " + eigener() +
                              " liegt schon eine Datei „phasenhof“, die nicht von dieser App stammt. Die App ändert sie "
                              "nicht.",
                          std::nullopt};
  fs::create_directories(linkOrte_.eigener);
  std::ofstream(link()) << "fremd";
  EXPECT_EQ(einrichten(), belegt);
  std::ifstream datei(link());
  std::string inhalt((std::istreambuf_iterator<char>(datei)), {});
  // The alert alone would not show that the file was left as it was, so its content is read back.
  EXPECT_EQ(inhalt, "fremd");
  fs::remove(link());
  // Makes the link's name itself a folder with something in it.
  fs::create_directories(link() / "drin");
  EXPECT_EQ(einrichten(), belegt);
  EXPECT_TRUE(fs::is_directory(link() / "drin"));
  // Both runs ended at the occupied name, ahead of the search path.
  EXPECT_EQ(suchpfadGefragt_, 0);
}

TEST_F(Kommandozeile, AWritableSystemFolderIsTakenFirstAndCountsAsOnTheSearchPath) {
  const fs::path system = wurzel_ / "system";
  fs::create_directories(system);
  // The missing folder comes first to show that it is skipped and not created; the second one is
  // taken.
  linkOrte_.system = {wurzel_ / "system-gibt-es-nicht", system};
  const Meldung m = einrichten({});
  EXPECT_EQ(m, einrichten_texte::cliBereit(system.string()));
  EXPECT_EQ(fs::read_symlink(system / "phasenhof"), orte_.cli());
  // With a system folder chosen, the home folder's link folder is not even created.
  EXPECT_FALSE(fs::exists(linkOrte_.eigener));
  EXPECT_EQ(suchpfadGefragt_, 0);  // a system folder is on every search path: no shell is asked
}

TEST_F(Kommandozeile, MissingCommandFailedLinkAndMountedImage) {
  // A file in place of the link folder's parent: the link cannot be made.
  std::ofstream(heim_ / ".local") << "";
  // Creating the folder fails silently here. The link's path then leads through a plain file, so
  // nothing is found there, and symlink is the step that reports the error.
  const Meldung m = einrichten();
  EXPECT_EQ(m.titel, "Einrichten fehlgeschlagen");
  EXPECT_FALSE(m.text.empty());
  EXPECT_FALSE(m.kopieren);

  // Still a regular file, but without the execute bit; the run after the removal below covers the
  // file that is not there at all.
  fs::permissions(orte_.cli(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(einrichten(), (Meldung{"Kommandozeile fehlt", "In dieser App liegt kein Programm „phasenhof“.", std::nullopt}));
  fs::remove(orte_.cli());
  EXPECT_EQ(einrichten().titel, "Kommandozeile fehlt");

  // The same tree inside a mounted image: only the advice, nothing created.
  fs::remove(heim_ / ".local");
  // The tree below is complete and its command executable, so only the ".mount_" folder in the
  // path can cause the refusal.
  orte_.wurzel = wurzel_ / ".mount_x" / "inst";
  fs::create_directories(orte_.cli().parent_path());
  std::ofstream(orte_.cli()) << "#!/bin/sh\n";
  fs::permissions(orte_.cli(), fs::perms::owner_all);
  EXPECT_EQ(einrichten(), einrichten_texte::nichtInstalliert());
  EXPECT_EQ(einrichten_texte::nichtInstalliert().titel, "Zuerst fest installieren");
  // The blocking file was removed above, so a link folder could have been created; that it is
  // absent shows the setup stopped first.
  EXPECT_FALSE(fs::exists(heim_ / ".local"));
  EXPECT_EQ(suchpfadGefragt_, 0);
}

TEST(EinrichtenOrte, MountedImagesAndTheInstallTreesPlaces) {
  struct Fall {
    const char* pfad;
    bool nichtInstalliert;
  };
  // The near misses matter most: "/opt/media/x" has "media" but not at the start, and
  // "/home/anna/.mountains/x" has "/.mount" without the underscore. The last path matches after
  // its ".." is resolved.
  for (const Fall& f : {Fall{"/tmp/.mount_Phasen3x/usr", true}, Fall{"/media/anna/STICK/phasenhof", true},
                        Fall{"/run/media/anna/STICK", true}, Fall{"/usr", false}, Fall{"/opt/media/x", false},
                        Fall{"/home/anna/.mountains/x", false}, Fall{"/tmp/a/../.mount_b/c", true}})
    EXPECT_EQ(Einrichten::nichtInstalliert(f.pfad), f.nichtInstalliert) << f.pfad;
  const Einrichten::Orte orte{"/opt/ph"};
  EXPECT_EQ(orte.cli(), "/opt/ph/libexec/phasenhof/phasenhof");
  EXPECT_EQ(orte.pythonOrdner(), "/opt/ph/share/phasenhof/python");
  const auto link = Einrichten::LinkOrte::fuer("/home/anna");
  // Only the paths are compared; whether the user may write there is decided later, during the
  // setup.
  EXPECT_EQ(link.system, std::vector<fs::path>{"/usr/local/bin"});
  EXPECT_EQ(link.eigener, "/home/anna/.local/bin");
}

class ShellPfad : public ::testing::Test {
 protected:
  // HOME is changed for the whole test process, and each test starts with an empty folder, so it
  // has only the start files it writes itself.
  void SetUp() override {
    heim_ = fs::temp_directory_path() / ("ph-shellpfad-" + std::to_string(::getpid()));
    fs::remove_all(heim_);
    fs::create_directories(heim_);
    ::setenv("HOME", heim_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(heim_); }
  // Writes an executable script that can stand in for a shell; it is started with the same
  // arguments as a real one and may ignore them.
  std::string skript(const std::string& name, const std::string& text) {
    const fs::path p = heim_ / name;
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  fs::path heim_;
};

TEST_F(ShellPfad, TheLoginShellsStartFilesCountAndGreetingsAreSkipped) {
  // As Debian's default start files do: the login shell's ~/.profile reads ~/.bashrc.
  std::ofstream(heim_ / ".profile") << ". \"$HOME/.bashrc\"\n";
  // The echo puts a greeting ahead of the printed path, and the "::" puts an empty entry into it.
  std::ofstream(heim_ / ".bashrc") << "echo 'Willkommen'\nexport PATH=\"$HOME/.local/bin:/ph-extra::$PATH\"\n";
  const auto pfad = Einrichten::shellPfad("/bin/bash");
  const auto stelle = std::find(pfad.begin(), pfad.end(), heim_.string() + "/.local/bin");
  // Both positions are asserted before the next entry is read, so a missing folder ends the test
  // instead of reading past the list.
  ASSERT_NE(stelle, pfad.end());
  ASSERT_NE(stelle + 1, pfad.end());
  EXPECT_EQ(*(stelle + 1), "/ph-extra");  // the empty entry after it is dropped
  for (const std::string& teil : pfad) EXPECT_FALSE(teil.empty());
  EXPECT_FALSE(Einrichten::shellPfad("/bin/sh").empty());
}

TEST_F(ShellPfad, AShellThatWaitsOrCannotStartGivesNothing) {
  const auto anfang = std::chrono::steady_clock::now();
  // The script ignores its arguments and sleeps far beyond the limit of 500 ms, so the run has to
  // be cut off.
  EXPECT_TRUE(Einrichten::shellPfad(skript("haengt", "#!/bin/sh\nsleep 60\n"), std::chrono::milliseconds(500)).empty());
  // Ten seconds leave room for a slow machine, yet lie well below the 60 the script would sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(10));
  EXPECT_TRUE(Einrichten::shellPfad((heim_ / "keine-shell").string()).empty());
  // A shell start file that reads from the terminal gets end of input at once.
  std::ofstream(heim_ / ".profile") << "read antwort\nexport PATH=/nach-read:$PATH\n";
  // The export comes after the read, so finding its folder shows that the start file ran on past
  // the prompt.
  const auto pfad = Einrichten::shellPfad("/bin/bash");
  EXPECT_NE(std::find(pfad.begin(), pfad.end(), "/nach-read"), pfad.end());
}

TEST(EinrichtenTexte, ShellWordsStartFilesAndTheLastCharacters) {
  // Letters, digits and the signs used here need no quotes, so the word comes back unchanged.
  EXPECT_EQ(einrichten_texte::shellWort("/opt/py-3.12/bin/python3_x+y"), "/opt/py-3.12/bin/python3_x+y");
  EXPECT_EQ(einrichten_texte::shellWort("/home/a b/python"), "'/home/a b/python'");
  // A single quote cannot stand inside single quotes: the word is closed, an escaped quote added
  // and the word opened again, giving '/h/it'\''s/python'.
  EXPECT_EQ(einrichten_texte::shellWort("/h/it's/python"), "'/h/it'\\''s/python'");
  // Within single quotes the shell leaves $x as it is.
  EXPECT_EQ(einrichten_texte::shellWort("/h/$x/python"), "'/h/$x/python'");
  EXPECT_EQ(einrichten_texte::numpyFehlt("/usr/bin/python3").kopieren, "/usr/bin/python3 -m pip install numpy");
  EXPECT_EQ(einrichten_texte::numpyFehlt("/home/a b/python").kopieren, "'/home/a b/python' -m pip install numpy");
  EXPECT_EQ(einrichten_texte::installationFehlgeschlagen("/home/a b/python", "/r/p.whl", "x").kopieren,
            "'/home/a b/python' -m pip install \"/r/p.whl\"");
  // This command puts its paths in double quotes, unlike the pip commands above, which use
  // shellWort for the interpreter.
  EXPECT_EQ(einrichten_texte::pipFehlt("/home/a b/python", "/r/p.whl").kopieren,
            "uv pip install --python \"/home/a b/python\" \"/r/p.whl\"");

  // A limit above the text's length gives the whole text.
  EXPECT_EQ(einrichten_texte::letzteZeichen("abc", 600), "abc");
  EXPECT_EQ(einrichten_texte::letzteZeichen("abcdef", 3), "def");
  // "e" with a combining acute accent is one character; so is a flag of two regional indicators.
  EXPECT_EQ(einrichten_texte::letzteZeichen("xye\xCC\x81z", 2), "e\xCC\x81z");
  // The flag is eight bytes but one character, so "b" still fits as the second.
  EXPECT_EQ(einrichten_texte::letzteZeichen("ab\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2), "b\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
  EXPECT_EQ(einrichten_texte::letzteZeichen("äöü", 2), "öü");
  // NUL bytes of a program's output are shown as U+FFFD.
  const std::string mitNul("a\0b\0\0c\0d\0e", 10);
  // Each NUL counts as one character: the last three are "d", the replacement sign and "e". The
  // literal is split before "e" because the hex escape would otherwise take it in as a further
  // digit.
  EXPECT_EQ(einrichten_texte::letzteZeichen(mitNul, 3), "d\xEF\xBF\xBD" "e");
  EXPECT_EQ(einrichten_texte::letzteZeichen(mitNul, 600),
            "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d\xEF\xBF\xBD" "e");
}

}  // namespace
