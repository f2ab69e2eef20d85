// "Gespeicherte Angaben löschen …" chosen from the menu bar with the pointer, with the history and the
// benchmark kept on another disk through links (one absolute, one relative): what they hold goes and the
// links stay. "Gelöscht" comes only when everything went; otherwise the alert names each path that stays
// with its cause.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>

#include "gui_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/vorgaben.h"
#include "tempo/tempo.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGeloescht = "Gelöscht";
constexpr const char* kNichtAlles = "Nicht alles gelöscht";

constexpr const char* kBericht =
    R"({"datum": "2026-12-13T06:00:00Z", "dauer": 1, "faelle": [], "gegner": [], "hinweise": [], "mac": {},
        "umfang": "kurz", "vollstaendig": true})";

struct Loeschen : gui::Hauptfenster {
  // The other disk: a folder outside the application's data folder.
  fs::path platte = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "platte";

  // The history's and the benchmark's folders as links to folders on the other disk, with two runs and
  // the last report; made before the window starts, as a user who keeps the data elsewhere has it.
  void SetUp() override {
    fs::create_directories(platte / "verlauf");
    fs::create_directories(platte / "tempo");
    const fs::path daten = plattform::datenOrdner();
    fs::create_directories(daten);
    fs::create_symlink(platte / "verlauf", daten / "Verlauf");
    fs::create_symlink(fs::relative(platte / "tempo", daten), daten / "Tempo");
    gui::Hauptfenster::SetUp();
  }

  void sichern() {
    std::ofstream(platte / "verlauf" / "lauf-1.json") << "{}";
    std::ofstream(platte / "verlauf" / "lauf-2.json") << "{}";
    std::ofstream(platte / "tempo" / "letzter.json") << kBericht;
  }

  // Chooses the item in the application menu with the pointer and clicks "Löschen" in the question;
  // answers the alert that follows.
  Gtk::MessageDialog* loeschenUeberDasMenue() {
    Gtk::Window& haupt = *steuerung->fenster();
    if (!hauptfensterVorne()) return nullptr;
    Gtk::Widget* titel = gui::menueTitel(haupt, "Phasenhof");
    if (!titel || !gui::klickeAuf(*titel)) return nullptr;
    Gtk::Widget* punkt = nullptr;
    if (!gui::warteBis([&] { return (punkt = gui::menuePunkt(haupt, "Gespeicherte Angaben löschen …")) != nullptr; }) ||
        !gui::klickeAuf(*punkt))
      return nullptr;
    Gtk::MessageDialog* frage = gui::warteAufDialog("Gespeicherte Angaben löschen?");
    Gtk::Button* loeschen = frage ? gui::knopf(*frage, "Löschen") : nullptr;
    if (!loeschen || !gui::klickeAuf(*loeschen)) return nullptr;
    Gtk::MessageDialog* danach = nullptr;
    gui::warteBis([&] {
      danach = gui::dialog(kGeloescht);
      if (!danach) danach = gui::dialog(kNichtAlles);
      return danach && danach->get_mapped();
    });
    return danach;
  }

  std::vector<std::string> inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename());
    std::sort(namen.begin(), namen.end());
    return namen;
  }
};

TEST_F(Loeschen, LinkedStoresAreEmptiedAndTheirLinksStay) {
  sichern();
  const fs::path daten = plattform::datenOrdner();
  const fs::path tempoVerweis = fs::read_symlink(daten / "Tempo");
  ASSERT_TRUE(Tempo::shared().bericht());

  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->property_text().get_value().raw(), kGeloescht);
  EXPECT_EQ(alarm->property_secondary_text().get_value().raw(), "Die gemerkten Angaben sind entfernt.");
  EXPECT_EQ(inhalt(platte / "verlauf"), std::vector<std::string>{});
  EXPECT_EQ(inhalt(platte / "tempo"), std::vector<std::string>{});
  EXPECT_EQ(fs::read_symlink(daten / "Verlauf"), platte / "verlauf");
  EXPECT_EQ(fs::read_symlink(daten / "Tempo"), tempoVerweis);
  EXPECT_FALSE(Tempo::shared().bericht());
  gui::klicken(gui::knopf(*alarm, "OK"));
}

// The benchmark's disk and the settings' folder are mounted read-only: the report and the settings with
// the benchmark's interpreters stay, and the alert says where and why; the history's runs on the other
// disk are gone all the same.
TEST_F(Loeschen, WhatStaysOnAReadOnlyDiskIsNamedWithItsCause) {
  plattform::testhilfe::KleinesDateisystem tempoPlatte(platte / "tempo", "300k");
  if (!tempoPlatte.bereit()) GTEST_SKIP() << "no tmpfs can be mounted here";
  auto& vorgaben = plattform::Vorgaben::global();
  plattform::testhilfe::KleinesDateisystem einstellungen(vorgaben.datei().parent_path(), "300k");
  ASSERT_TRUE(einstellungen.bereit());
  sichern();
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
  std::ifstream gesichert(vorgaben.datei());
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(gesichert), {}).find("tempoPython"), std::string::npos);
  EXPECT_EQ(gui::dialog(kGeloescht), nullptr);
  gui::pumpen(300);
  gui::bildschirmfoto("loeschen-nicht-alles");
  gui::klicken(gui::knopf(*alarm, "OK"));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog(kNichtAlles) == nullptr; }));
}

}  // namespace
