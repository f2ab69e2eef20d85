// "Gespeicherte Angaben löschen …" chosen from the menu bar, then "Löschen", with a settings file the
// program cannot take the working copy and the benchmark's interpreters out of: one it may neither read
// nor move aside (mode 0 in a folder of mode 555), and one behind a link into a folder it may not write.
// The answer is "Nicht alles gelöscht" naming the settings file once, with the cause, and the file keeps
// what it held. Through the link, the cause names the link and the folder it leads to, as the alert at the
// first failed save does. As root, who reads and writes any file, the test process first gives up the
// capabilities that pass over permission bits, so that they hold for it as for any user.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>

#include "gui_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/unlesbar.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGeloescht = "Gelöscht";
constexpr const char* kNichtAlles = "Nicht alles gelöscht";

// A user's settings as the application writes them: the working copy, the privacy confirmation and the
// benchmark's Python list.
const std::string kGespeichert =
    "[Phasenhof]\n"
    "profiEntwurfText=QUBITS 3\\nH 0\\n# meine lange Arbeit\n"
    "profiEntwurfFormat=eigen\n"
    "profiEntwurfTitel=Arbeit\n"
    "datenschutzHinweisBestaetigt=1\n"
    "tempoPython=/opt/py/bin/python3;\n";

// Root gives up passing over permission bits (for this thread and the threads it starts; a program it
// starts has its own). Answers whether that worked; as any other user there is nothing to give up.
bool rechteWieJederNutzer() {
  if (::geteuid() != 0) return true;
  __user_cap_header_struct kopf{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct daten[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &kopf, daten) != 0) return false;
  for (const unsigned recht : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    daten[recht / 32].effective &= ~(1u << (recht % 32));
    daten[recht / 32].permitted &= ~(1u << (recht % 32));
  }
  return ::syscall(SYS_capset, &kopf, daten) == 0;
}

std::string lies(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(ein), {});
}

struct GesperrteVorgaben : gui::Hauptfenster {
  const fs::path konfig = plattform::konfigOrdner();
  const fs::path datei = konfig / "vorgaben.ini";
  // A folder outside the settings' folder, for the link.
  const fs::path woanders = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "woanders";

  // Lays the settings out before the window starts, as a user has them.
  virtual void einrichten() = 0;

  void SetUp() override {
    fs::create_directories(konfig);
    einrichten();
    ASSERT_TRUE(rechteWieJederNutzer());
    gui::Hauptfenster::SetUp();
  }

  void TearDown() override {
    fs::permissions(konfig, fs::perms::owner_all);
    std::error_code egal;
    fs::permissions(woanders, fs::perms::owner_all, egal);
    if (fs::exists(datei)) fs::permissions(datei, fs::perms::owner_read | fs::perms::owner_write);
  }

  // Waits for the alert `titel` about the stored data, answers its text and closes it with "OK".
  std::string alarmLesenUndSchliessen(const std::string& titel) {
    Gtk::MessageDialog* alarm = gui::warteAufDialog(titel);
    if (!alarm) return "kein Alarm „" + titel + "“";
    const std::string text = alarm->property_secondary_text().get_value().raw();
    gui::klicken(gui::knopf(*alarm, "OK"));
    if (!gui::warteBis([&] { return gui::dialog(titel) == nullptr; })) return "der Alarm blieb offen";
    return text;
  }

  // The deletion's answer: the settings file, named once, stays with `grund`.
  void loeschenNenntDieEinstellungen(const std::string& grund, const std::string& bild) {
    Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->property_text().get_value().raw(), kNichtAlles);
    EXPECT_EQ(alarm->property_secondary_text().get_value().raw(),
              "Dies ließ sich nicht löschen und bleibt:\n„" + datei.string() + "“ (" + grund +
                  ")\n\nDie übrigen gemerkten Angaben sind entfernt.");
    EXPECT_EQ(gui::dialog(kGeloescht), nullptr);
    gui::pumpen(300);
    gui::bildschirmfoto(bild);
    gui::klicken(gui::knopf(*alarm, "OK"));
    ASSERT_TRUE(gui::warteBis([] { return gui::dialog(kNichtAlles) == nullptr; }));
  }
};

// Mode 0 in a folder of mode 555: the file can neither be read nor moved aside, so nothing is saved over
// it, and what it holds cannot be taken out of it.
struct UnlesbarImGesperrtenOrdner : GesperrteVorgaben {
  void einrichten() override {
    { std::ofstream(datei, std::ios::binary) << kGespeichert; }
    fs::permissions(datei, fs::perms::none);
    fs::permissions(konfig, fs::perms::owner_read | fs::perms::owner_exec);
  }
};

TEST_F(UnlesbarImGesperrtenOrdner, TheDeletionSaysTheFileStaysWithItsCause) {
  // The process may not read the file now, whoever runs it.
  const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  ASSERT_LT(fd, 0);
  // The start told that the file stays as it is.
  const std::string gelesen = alarmLesenUndSchliessen(plattform::unlesbar::titel);
  EXPECT_EQ(gelesen.rfind("„" + datei.string() + "“ ließ sich nicht lesen und auch nicht beiseitelegen", 0), 0u)
      << gelesen;

  loeschenNenntDieEinstellungen("keine Berechtigung", "gesperrte-vorgaben-loeschen");
  fs::permissions(konfig, fs::perms::owner_all);
  fs::permissions(datei, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(lies(datei), kGespeichert);
}

// The settings file a link into a folder of mode 555 (a dotfiles folder kept read-only): it reads, but no
// save reaches it. The cause names the link and that folder, not the settings' own folder.
struct VerknuepftInEinenGesperrtenOrdner : GesperrteVorgaben {
  void einrichten() override {
    fs::create_directories(woanders);
    { std::ofstream(woanders / "phasenhof.ini", std::ios::binary) << kGespeichert; }
    fs::create_symlink(woanders / "phasenhof.ini", datei);
    fs::permissions(woanders, fs::perms::owner_read | fs::perms::owner_exec);
  }
};

TEST_F(VerknuepftInEinenGesperrtenOrdner, TheCauseNamesTheLinkAndTheFolderItLeadsTo) {
  const std::string grund = "die Verknüpfung „" + datei.string() + "“ führt in den Ordner „" +
                            fs::canonical(woanders).string() + "“: keine Berechtigung";
  // The first save, at start, failed.
  EXPECT_EQ(alarmLesenUndSchliessen(plattform::unlesbar::titelUngesichert),
            "Phasenhof konnte die Einstellungen nicht sichern: „" + datei.string() + "“ (" + grund +
                "). Änderungen an den Einstellungen, auch am Arbeitsstand des Profi-Fensters, gelten nur bis zum "
                "Beenden.");

  loeschenNenntDieEinstellungen(grund, "gesperrte-vorgaben-verknuepft");
  EXPECT_TRUE(fs::is_symlink(datei));
  EXPECT_EQ(lies(woanders / "phasenhof.ini"), kGespeichert);
}

}  // namespace
