// "Gespeicherte Angaben löschen …" chosen from the menu bar with the pointer, then "Löschen": what the
// history and the benchmark wrote goes, wherever their folders are (through links), and nothing else, never a
// person's own file beside it, never another disk mounted in a store; the links stay. "Gelöscht" comes only
// when all of it went; otherwise the alert names each path that stays with its cause.
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/messagedialog.h>

#include "gui_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/unlesbar.h"
#include "plattform/umgebung_testhilfe.h"
#include "plattform/vorgaben.h"
#include "profi/profi.h"
#include "profi/profi_testhilfe.h"
#include "profi/verlauf_ablage.h"
#include "profi/views/profi_ansicht.h"
#include "shell/profi_fenster.h"
#include "tempo/tempo.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGeloescht = "Gelöscht";
constexpr const char* kNichtAlles = "Nicht alles gelöscht";

constexpr const char* kBericht =
    R"({"datum": "2026-12-13T06:00:00Z", "dauer": 1, "faelle": [], "gegner": [], "hinweise": [], "mac": {},
        "umfang": "kurz", "vollstaendig": true})";

void schreibe(const fs::path& datei, const std::string& inhalt = "{}") {
  fs::create_directories(datei.parent_path());
  std::ofstream(datei) << inhalt;
}

std::string lies(const fs::path& datei) {
  std::ifstream f(datei);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The names in `ordner`; none when it is not there.
std::vector<std::string> inhalt(const fs::path& ordner) {
  std::vector<std::string> namen;
  std::error_code fehlt;
  for (const auto& e : fs::directory_iterator(ordner, fehlt)) namen.push_back(e.path().filename());
  std::sort(namen.begin(), namen.end());
  return namen;
}

// A run saved by the Pro window into the history (through its link, if it is one); answers its file's name.
std::string laufSichern() {
  Lauf lauf;
  lauf.titel = "Bell";
  lauf.text = "QUBITS 2\nH 0\nCNOT 0 1\n";
  EXPECT_FALSE(VerlaufAblage::sichernMitGrund(lauf));
  return lauf.id.text() + ".json";
}

struct Loeschen : gui::Hauptfenster {
  // The other disk: a folder outside the application's data folder.
  fs::path platte = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "platte";
  fs::path daten = plattform::datenOrdner();
  // Whether this test's process has a mount namespace of its own, where it may mount.
  bool namensraum = false;

  // The window starts in the test (starten), once the test has laid out the stores as a user has them.
  void SetUp() override {
    // While this process has a single thread: what it mounts goes with it, however it ends.
    namensraum = plattform::testhilfe::eigenerNamensraum();
    fs::create_directories(platte);
    fs::create_directories(daten);
  }

  void starten() { gui::Hauptfenster::SetUp(); }

  // Deletes and expects "Gelöscht".
  void geloescht() {
    Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->property_text().get_value().raw(), kGeloescht);
    EXPECT_EQ(alarm->property_secondary_text().get_value().raw(), "Die gemerkten Angaben sind entfernt.");
    gui::klicken(gui::knopf(*alarm, "OK"));
  }
};

// The history kept in a person's own folder of saved work: only the run file the Pro window saved there
// goes. Her export, program, notes and the folder of older things stay, a run's name below it too, as do a
// note beside the benchmark's report; both links stay as they are (one absolute, one relative).
TEST_F(Loeschen, OnlyTheRunsGoFromAPersonsFolderAndTheLinksStay) {
  const fs::path quanten = platte / "Dokumente" / "Quanten";
  fs::create_directories(quanten);
  fs::create_symlink(quanten, daten / "Verlauf");
  fs::create_directories(platte / "tempo");
  fs::create_symlink(fs::relative(platte / "tempo", daten), daten / "Tempo");
  const fs::path tempoVerweis = fs::read_symlink(daten / "Tempo");
  const std::string lauf = laufSichern();
  const std::string alterLauf = laufSichern();
  ASSERT_TRUE(fs::exists(quanten / lauf));
  fs::create_directories(quanten / "alt");
  fs::rename(quanten / alterLauf, quanten / "alt" / alterLauf);
  schreibe(quanten / "bell-ergebnis.json", R"({"ergebnisse": [{"00": 0.5, "11": 0.5}]})");
  schreibe(quanten / "mein-programm.qasm", "OPENQASM 2.0;\nqreg q[2];\n");
  schreibe(quanten / "notizen.txt", "Bell-Zustand ausprobieren");
  schreibe(quanten / "alt" / "x.txt", "alt");
  schreibe(platte / "tempo" / "letzter.json", kBericht);
  schreibe(platte / "tempo" / "tempo-notizen.txt", "schneller als gestern");
  starten();
  ASSERT_TRUE(Tempo::shared().bericht());

  geloescht();
  EXPECT_EQ(inhalt(quanten), (std::vector<std::string>{"alt", "bell-ergebnis.json", "mein-programm.qasm", "notizen.txt"}));
  EXPECT_EQ(inhalt(quanten / "alt"), (std::vector<std::string>{alterLauf, "x.txt"}));
  EXPECT_EQ(lies(quanten / "notizen.txt"), "Bell-Zustand ausprobieren");
  EXPECT_EQ(inhalt(platte / "tempo"), std::vector<std::string>{"tempo-notizen.txt"});
  EXPECT_EQ(fs::read_symlink(daten / "Verlauf"), quanten);
  EXPECT_EQ(fs::read_symlink(daten / "Tempo"), tempoVerweis);
  EXPECT_FALSE(Tempo::shared().bericht());
}

// The history a link to the home folder: of the home folder only the run goes. The settings with the privacy
// confirmation stay, and every other file; the link stays a link.
TEST_F(Loeschen, AHomeFolderAsHistoryKeepsAllButTheRuns) {
  const fs::path heim = platte / "heim";
  ASSERT_TRUE(plattform::testhilfe::umgebung("HOME", heim.string()));
  ASSERT_TRUE(plattform::testhilfe::umgebung("XDG_CONFIG_HOME", (heim / ".config").string()));
  schreibe(heim / ".bashrc", "export PATH\n");
  schreibe(heim / "Dokumente" / "brief.txt", "Liebe Grüße");
  schreibe(heim / "bell-ergebnis.json");
  fs::create_symlink(heim, daten / "Verlauf");
  const std::string lauf = laufSichern();
  starten();
  const fs::path vorgaben = plattform::Vorgaben::global().datei();
  ASSERT_EQ(vorgaben, heim / ".config" / "phasenhof" / "vorgaben.ini");
  ASSERT_TRUE(fs::exists(heim / lauf));

  geloescht();
  EXPECT_EQ(inhalt(heim), (std::vector<std::string>{".bashrc", ".config", "Dokumente", "bell-ergebnis.json"}));
  EXPECT_EQ(lies(heim / "Dokumente" / "brief.txt"), "Liebe Grüße");
  EXPECT_NE(lies(vorgaben).find("datenschutzHinweisBestaetigt"), std::string::npos);
  EXPECT_EQ(fs::read_symlink(daten / "Verlauf"), heim);
}

// The history on a disk that is not mounted now (its link's folder missing): its runs are out of reach and
// come back with the disk, so the alert names the link and the folder it leads to; the report in the plain
// benchmark folder goes all the same, and no folder is made where the disk belongs.
TEST_F(Loeschen, AHistoryOnADiskNotMountedIsNamed) {
  fs::create_symlink(platte / "usb" / "Verlauf", daten / "Verlauf");
  schreibe(daten / "Tempo" / "letzter.json", kBericht);
  starten();

  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->property_text().get_value().raw(), kNichtAlles);
  const std::string verweis = (daten / "Verlauf").string();
  EXPECT_EQ(alarm->property_secondary_text().get_value().raw(),
            "Dies ließ sich nicht löschen und bleibt:\n„" + verweis + "“ (die Verknüpfung „" + verweis +
                "“ führt zum Ordner „" + fs::weakly_canonical(platte / "usb" / "Verlauf").string() +
                "“, den es nicht gibt)\n\nDie übrigen gemerkten Angaben sind entfernt.");
  EXPECT_EQ(alarm->get_transient_for(), steuerung->fenster());
  EXPECT_EQ(gui::dialog(kGeloescht), nullptr);
  EXPECT_EQ(inhalt(daten / "Tempo"), std::vector<std::string>{});
  EXPECT_EQ(fs::read_symlink(daten / "Verlauf"), platte / "usb" / "Verlauf");
  EXPECT_FALSE(fs::exists(platte / "usb"));
  gui::pumpen(300);
  gui::bildschirmfoto("loeschen-platte-fehlt");
  gui::klicken(gui::knopf(*alarm, "OK"));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog(kNichtAlles) == nullptr; }));
}

// The copies set aside of files that could not be read hold the same data and go with the rest: of the
// settings file beside it, of the report beside it and beside the person's file its link leads to (which
// stays), of a run in the history.
TEST_F(Loeschen, CopiesSetAsideGoWithTheRest) {
  const fs::path konfig = plattform::konfigOrdner();
  schreibe(konfig / "vorgaben.ini.unlesbar-2026-12-14", "[phasenhof]\nprofiEntwurfText=QUBITS 3\n");
  const fs::path eigenes = platte / "eigenes";
  schreibe(eigenes / "bericht.json", kBericht);
  schreibe(eigenes / "bericht.json.unlesbar-2026-12-14", "{");
  fs::create_directories(daten / "Tempo");
  fs::create_symlink(eigenes / "bericht.json", daten / "Tempo" / "letzter.json");
  schreibe(daten / "Tempo" / "letzter.json.unlesbar-2026-12-14-2", "{");
  const std::string lauf = laufSichern();
  schreibe(daten / "Verlauf" / (lauf + ".unlesbar-2026-12-14"), "{");
  starten();

  geloescht();
  EXPECT_EQ(inhalt(konfig), std::vector<std::string>{"vorgaben.ini"});
  EXPECT_EQ(inhalt(eigenes), std::vector<std::string>{"bericht.json"});
  EXPECT_EQ(lies(eigenes / "bericht.json"), kBericht);
  EXPECT_EQ(inhalt(daten / "Tempo"), std::vector<std::string>{});
  EXPECT_EQ(inhalt(daten / "Verlauf"), std::vector<std::string>{});
}

// A FIFO in the place of the settings file and of the benchmark's report: the start waits for no writer,
// sets both aside and tells where; the deletion removes the copies, never opened. A folder of a copy's name
// beside a run stays as it is, never entered, and the alert names it instead of saying that all is gone.
TEST_F(Loeschen, FifosSetAsideGoAndAFolderOfACopysNameIsNamed) {
  const fs::path konfig = plattform::konfigOrdner();
  fs::create_directories(konfig);
  ASSERT_EQ(::mkfifo((konfig / "vorgaben.ini").c_str(), 0600), 0);
  fs::create_directories(daten / "Tempo");
  ASSERT_EQ(::mkfifo((daten / "Tempo" / "letzter.json").c_str(), 0600), 0);
  const std::string lauf = laufSichern();
  const fs::path ordnerKopie = daten / "Verlauf" / (lauf + ".unlesbar-2026-12-14");
  schreibe(ordnerKopie / "notizen.txt", "eigen");
  starten();
  EXPECT_FALSE(Tempo::shared().bericht());
  // Each told in an alert of its own, which the person reads and closes.
  const auto alarme = [] {
    std::vector<Gtk::MessageDialog*> offen;
    for (Gtk::Window* w : gui::fenster()) {
      auto* d = dynamic_cast<Gtk::MessageDialog*>(w);
      if (d && d->get_mapped() && d->property_text().get_value().raw() == plattform::unlesbar::titel)
        offen.push_back(d);
    }
    return offen;
  };
  ASSERT_TRUE(gui::warteBis([&] { return alarme().size() == 2; })) << alarme().size();
  std::vector<std::string> gesagt;
  for (Gtk::MessageDialog* alarm : alarme()) {
    gesagt.push_back(alarm->property_secondary_text().get_value().raw());
    gui::klicken(gui::knopf(*alarm, "OK"));
  }
  ASSERT_TRUE(gui::warteBis([&] { return alarme().empty(); }));
  std::sort(gesagt.begin(), gesagt.end());
  for (size_t i = 0; i < gesagt.size(); ++i) {
    EXPECT_EQ(gesagt[i].rfind(i == 0 ? "„letzter.json“ ließ sich nicht lesen (an dieser Stelle liegt keine gewöhnliche"
                                     : "„vorgaben.ini“ ließ sich nicht lesen (an dieser Stelle liegt keine gewöhnliche",
                              0),
              0u)
        << gesagt[i];
  }
  // Beside each, its FIFO under a copy's name.
  const auto fifoKopien = [](const fs::path& ordner, const std::string& name) {
    int n = 0;
    for (const std::string& eintrag : inhalt(ordner))
      n += eintrag.rfind(name + ".unlesbar-", 0) == 0 && fs::is_fifo(fs::symlink_status(ordner / eintrag));
    return n;
  };
  ASSERT_EQ(fifoKopien(konfig, "vorgaben.ini"), 1);
  ASSERT_EQ(fifoKopien(daten / "Tempo", "letzter.json"), 1);

  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->property_text().get_value().raw(), kNichtAlles);
  EXPECT_EQ(alarm->property_secondary_text().get_value().raw(),
            "Dies ließ sich nicht löschen und bleibt:\n„" + ordnerKopie.string() +
                "“ (an dieser Stelle liegt ein Ordner)\n\nDie übrigen gemerkten Angaben sind entfernt.");
  EXPECT_EQ(gui::dialog(kGeloescht), nullptr);
  EXPECT_EQ(inhalt(konfig), std::vector<std::string>{"vorgaben.ini"});
  EXPECT_EQ(inhalt(daten / "Tempo"), std::vector<std::string>{});
  EXPECT_EQ(inhalt(daten / "Verlauf"), std::vector<std::string>{ordnerKopie.filename().string()});
  EXPECT_EQ(lies(ordnerKopie / "notizen.txt"), "eigen");
  gui::pumpen(300);
  gui::bildschirmfoto("loeschen-fifo-ordner");
  gui::klicken(gui::knopf(*alarm, "OK"));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog(kNichtAlles) == nullptr; }));
}

// Another disk mounted in the history is never entered: all it holds stays, and the answer is "Gelöscht"
// since the runs went. A benchmark folder that is a disk of its own (a tmpfs) loses its report and is not
// named for staying as a mount point. Mounted in the test's own mount namespace.
TEST_F(Loeschen, AnotherDiskInAStoreIsNeverEntered) {
  if (!namensraum) GTEST_SKIP() << "no mount namespace of its own here";
  const fs::path anderswo = platte / "anderswo";
  schreibe(anderswo / "0BADC0DE-0000-4000-8000-000000000001.json");
  schreibe(anderswo / "x.txt", "fremd");
  fs::create_directories(daten / "Verlauf" / "bind");
  fs::create_directories(daten / "Tempo");
  if (::mount(anderswo.c_str(), (daten / "Verlauf" / "bind").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount("tmpfs", (daten / "Tempo").c_str(), "tmpfs", 0, "size=300k,mode=0700") != 0)
    GTEST_SKIP() << "mounting refused here";
  const std::string lauf = laufSichern();
  schreibe(daten / "Tempo" / "letzter.json", kBericht);
  starten();

  geloescht();
  EXPECT_EQ(inhalt(anderswo), (std::vector<std::string>{"0BADC0DE-0000-4000-8000-000000000001.json", "x.txt"}));
  EXPECT_EQ(inhalt(daten / "Verlauf"), std::vector<std::string>{"bind"});
  EXPECT_EQ(inhalt(daten / "Tempo"), std::vector<std::string>{});
}

// The benchmark's disk and the settings' folder are mounted read-only: the report and the settings with
// the benchmark's interpreters stay, and the alert says where and why; the history's runs on the other
// disk are gone all the same.
TEST_F(Loeschen, WhatStaysOnAReadOnlyDiskIsNamedWithItsCause) {
  fs::create_directories(platte / "verlauf");
  fs::create_directories(platte / "tempo");
  fs::create_symlink(platte / "verlauf", daten / "Verlauf");
  fs::create_symlink(fs::relative(platte / "tempo", daten), daten / "Tempo");
  plattform::testhilfe::KleinesDateisystem tempoPlatte(platte / "tempo", "300k");
  if (!tempoPlatte.bereit()) GTEST_SKIP() << "no tmpfs can be mounted here";
  fs::create_directories(plattform::konfigOrdner());
  plattform::testhilfe::KleinesDateisystem einstellungen(plattform::konfigOrdner(), "300k");
  ASSERT_TRUE(einstellungen.bereit());
  laufSichern();
  laufSichern();
  schreibe(platte / "tempo" / "letzter.json", kBericht);
  starten();
  auto& vorgaben = plattform::Vorgaben::global();
  ASSERT_FALSE(vorgaben.setzeText("tempoPython", "/opt/py/bin/python3"));
  ASSERT_TRUE(tempoPlatte.nurLesbar());
  ASSERT_TRUE(einstellungen.nurLesbar());

  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->property_text().get_value().raw(), kNichtAlles);
  EXPECT_EQ(alarm->property_secondary_text().get_value().raw(),
            "Dies ließ sich nicht löschen und bleibt:\n„" + (fs::canonical(platte) / "tempo" / "letzter.json").string() +
                "“ (schreibgeschütztes Dateisystem)\n„" + vorgaben.datei().string() +
                "“ (schreibgeschütztes Dateisystem)\n\nDie übrigen gemerkten Angaben sind entfernt.");
  EXPECT_EQ(alarm->get_transient_for(), steuerung->fenster());
  EXPECT_EQ(inhalt(platte / "verlauf"), std::vector<std::string>{});
  EXPECT_EQ(inhalt(platte / "tempo"), std::vector<std::string>{"letzter.json"});
  EXPECT_NE(lies(vorgaben.datei()).find("tempoPython"), std::string::npos);
  EXPECT_EQ(gui::dialog(kGeloescht), nullptr);
  gui::pumpen(300);
  gui::bildschirmfoto("loeschen-nicht-alles");
  gui::klicken(gui::knopf(*alarm, "OK"));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog(kNichtAlles) == nullptr; }));
}

// ---- Work under way when "Gelöscht" comes.

class RechnenBeimLoeschen : public Loeschen, public ::testing::WithParamInterface<bool> {};

// The person computes a long program in the Pro window (Control+R), closes the window or leaves it open, and
// deletes the stored data from the main window's menu while it computes: after "Gelöscht" the computation
// ends without bringing anything back, in the list, in the history folder or at the next start.
TEST_P(RechnenBeimLoeschen, NothingOfTheComputationIsListedOrStored) {
  const bool offenLassen = GetParam();
  starten();
  Profi& m = Profi::shared();
  ASSERT_TRUE(hauptfensterVorne());
  ASSERT_TRUE(gui::tastatur(*steuerung->fenster(), "key --clearmodifiers ctrl+2"));
  ASSERT_TRUE(gui::warteBis([] { return ProfiFenster::istVorne(); })) << "the Pro window did not come to the front";
  auto* ansicht = dynamic_cast<ProfiAnsicht*>(
      gui::finde(*ProfiFenster::fenster(), [](Gtk::Widget& w) { return dynamic_cast<ProfiAnsicht*>(&w) != nullptr; }));
  ASSERT_NE(ansicht, nullptr);
  profi_test::langerLauf(m, "Geheim");
  ASSERT_TRUE(gui::warteBis([&] { return ansicht->editor().editor().text() == m.text(); }))
      << "the editor did not show the program";
  ASSERT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(gui::warteBis([&] { return m.laeuft(); })) << "Control+R started no computation";
  if (!offenLassen) {
    ProfiFenster::fenster()->close();
    ASSERT_TRUE(gui::warteBis([] { return !ProfiFenster::fenster()->get_visible(); })) << "the Pro window stayed";
  } else {
    // The main window over the Pro window, as a click on it brings it.
    GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(steuerung->fenster()->gobj()));
    ASSERT_EQ(gui::ausfuehren("xdotool windowraise " + std::to_string(gdk_x11_surface_get_xid(flaeche))), 0);
  }
  ASSERT_TRUE(m.laeuft()) << "the computation ended before the deletion";

  geloescht();
  ASSERT_TRUE(gui::warteBis([&] { return !m.laeuft(); }, 600000)) << "the computation did not end";
  gui::pumpen(300);
  EXPECT_TRUE(m.verlauf().empty());
  EXPECT_EQ(inhalt(VerlaufAblage::ordner()), std::vector<std::string>{});
  EXPECT_TRUE(VerlaufAblage::laden().empty());
  EXPECT_EQ(m.text().find("RESET"), std::string::npos) << m.text();
  if (offenLassen) {
    EXPECT_NE(gui::sichtbareTexte(ansicht->verlauf()).find("Noch keine Läufe"), std::string::npos)
        << gui::sichtbareTexte(ansicht->verlauf());
    GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(ProfiFenster::fenster()->gobj()));
    ASSERT_EQ(gui::ausfuehren("xdotool windowraise " + std::to_string(gdk_x11_surface_get_xid(flaeche))), 0);
    gui::pumpen(500);
    gui::bildschirmfoto("loeschen-waehrend-rechnen");
  }
}

INSTANTIATE_TEST_SUITE_P(Fenster, RechnenBeimLoeschen, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "ProfiOffen" : "ProfiGeschlossen"); });

// ---- The desktop's list of recently used files.

// The list's file, read as the desktop reads it: for each entry, the applications that added it.
std::map<std::string, std::set<std::string>> zuletztVerwendet(const fs::path& datei) {
  std::map<std::string, std::set<std::string>> liste;
  GBookmarkFile* b = g_bookmark_file_new();
  if (g_bookmark_file_load_from_file(b, datei.c_str(), nullptr)) {
    gsize n = 0;
    gchar** uris = g_bookmark_file_get_uris(b, &n);
    for (gsize i = 0; i < n; ++i) {
      gsize k = 0;
      gchar** apps = g_bookmark_file_get_applications(b, uris[i], &k, nullptr);
      std::set<std::string>& eintrag = liste[uris[i]];
      for (gsize j = 0; j < k; ++j) eintrag.insert(apps[j]);
      g_strfreev(apps);
    }
    g_strfreev(uris);
  }
  g_bookmark_file_free(b);
  return liste;
}

// Files opened and saved in the application are in the list under its name, as its file panels put them
// there (one also under another program's name, one only under another's): "Gelöscht" comes when the
// application's entries have left the list's file, the other program's stay, and a later change of the list
// by the application does not bring them back.
TEST_F(Loeschen, TheApplicationsEntriesLeaveTheRecentlyUsedList) {
  // The name the program has from its command line, which the panels register entries under.
  if (!g_get_prgname()) g_set_prgname("Phasenhof");
  starten();
  const std::string wir = g_get_application_name();
  GtkRecentManager* verwalter = gtk_recent_manager_get_default();
  gchar* name = nullptr;
  g_object_get(verwalter, "filename", &name, nullptr);
  const fs::path datei = name;
  g_free(name);
  const auto uri = [&](const std::string& n) {
    const fs::path p = platte / n;
    schreibe(p, "OPENQASM 2.0;\n");
    gchar* u = g_filename_to_uri(p.c_str(), nullptr, nullptr);
    std::string text = u;
    g_free(u);
    return text;
  };
  const std::string geheim = uri("geheim.qasm"), geteilt = uri("geteilt.qasm"), fremd = uri("fremd.qasm"),
                    spaeter = uri("spaeter.qasm");
  const auto anderes = [&](const std::string& u) {
    GtkRecentData d{};
    d.mime_type = const_cast<char*>("text/plain");
    d.app_name = const_cast<char*>("Anderes Programm");
    d.app_exec = const_cast<char*>("anderes %u");
    ASSERT_TRUE(gtk_recent_manager_add_full(verwalter, u.c_str(), &d));
  };
  gtk_recent_manager_add_item(verwalter, geheim.c_str());
  gtk_recent_manager_add_item(verwalter, geteilt.c_str());
  anderes(geteilt);
  anderes(fremd);
  ASSERT_TRUE(gui::warteBis([&] {
    const auto l = zuletztVerwendet(datei);
    return l.count(geheim) && l.count(fremd) && l.count(geteilt) && l.at(geteilt).size() == 2;
  })) << "the entries did not reach the list's file";

  geloescht();
  std::map<std::string, std::set<std::string>> danach = zuletztVerwendet(datei);
  EXPECT_EQ(danach.count(geheim), 0u);
  EXPECT_EQ(danach[geteilt], std::set<std::string>{"Anderes Programm"});
  EXPECT_EQ(danach[fremd], std::set<std::string>{"Anderes Programm"});

  // The application's next entry is written with its copy of the list, which holds none of the deleted.
  gtk_recent_manager_add_item(verwalter, spaeter.c_str());
  ASSERT_TRUE(gui::warteBis([&] { return zuletztVerwendet(datei).count(spaeter) > 0; }))
      << "the later entry did not reach the list's file";
  danach = zuletztVerwendet(datei);
  EXPECT_EQ(danach.count(geheim), 0u);
  EXPECT_EQ(danach[geteilt], std::set<std::string>{"Anderes Programm"});
  EXPECT_EQ(danach[spaeter], std::set<std::string>{wir});
}

}  // namespace
