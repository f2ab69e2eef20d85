// The Python setup on a virtual display: the chooser of the environment with its list, a click on
// "Einrichten" installing the built wheel into a real virtual environment, the file chooser behind
// "Andere Umgebung wählen …" taking a folder or a file, and the alerts all of them end in.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>

#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"
#include "gui_testhilfe.h"
#include "plattform/kindprozess.h"
#include "plattform/temporaerer_ordner_testhilfe.h"
#include "plattform/umgebung_testhilfe.h"
#include "plattform/vorgaben.h"
#include "shell/einrichten_alarme.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Meldung = Einrichten::Meldung;

constexpr const char* kPython = "/usr/bin/python3";

template <typename T>
T* finden(Gtk::Widget& wurzel) {
  if (auto* w = dynamic_cast<T*>(&wurzel)) return w;
  for (Gtk::Widget* kind = wurzel.get_first_child(); kind; kind = kind->get_next_sibling()) {
    if (auto* w = finden<T>(*kind)) return w;
  }
  return nullptr;
}

// The visible message dialog whose message is `titel`.
Gtk::MessageDialog* dialog(const std::string& titel) {
  for (Gtk::Window* w : gui::fenster()) {
    auto* d = dynamic_cast<Gtk::MessageDialog*>(w);
    if (d && d->get_visible() && d->property_text().get_value().raw() == titel) return d;
  }
  return nullptr;
}

Gtk::MessageDialog* warteAufDialog(const std::string& titel, int ms = 120000) {
  Gtk::MessageDialog* d = nullptr;
  gui::warteBis([&] { return (d = dialog(titel)) != nullptr && d->get_mapped(); }, ms);
  return d;
}

Gtk::FileChooserDialog* dateiwahl() {
  for (Gtk::Window* w : gui::fenster()) {
    auto* d = dynamic_cast<Gtk::FileChooserDialog*>(w);
    if (d && d->get_visible()) return d;
  }
  return nullptr;
}

Meldung gezeigt(Gtk::MessageDialog& d) {
  Meldung m{d.property_text().get_value(), d.property_secondary_text().get_value(), std::nullopt};
  return m;
}

// Clicks at the middle of a widget with the pointer, as a person would, once it can be clicked there
// (gui::klickbar: its window shown by the X server, its place settled).
void anklicken(Gtk::Window&, Gtk::Widget& ziel) { ASSERT_TRUE(gui::klickeAuf(ziel)); }

void tippen(Gtk::Window& fenster, const std::string& eingabe) { ASSERT_TRUE(gui::tastatur(fenster, eingabe)); }

// Puts this process into a mount namespace of its own with an empty tmpfs over /usr/local/bin (read-only
// when asked), so the real entry points run against a system folder that is not the machine's.
bool eigenesUsrLocalBin(bool nurLesen) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", "/usr/local/bin", "tmpfs", nurLesen ? MS_RDONLY : 0, "size=1m") == 0;
}

// The clipboard's text, read while the main loop runs.
std::string zwischenablage() {
  struct Stand {
    bool fertig = false;
    std::string text;
  } stand;
  GdkClipboard* ablage = gdk_display_get_clipboard(gdk_display_get_default());
  gdk_clipboard_read_text_async(ablage, nullptr, [](GObject* quelle, GAsyncResult* res, gpointer daten) {
    auto* s = static_cast<Stand*>(daten);
    char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(quelle), res, nullptr);
    if (text) s->text = text;
    g_free(text);
    s->fertig = true;
  }, &stand);
  gui::warteBis([&] { return stand.fertig; });
  return stand.text;
}

class EinrichtenFenster : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
    fs::create_directories(wurzel_ / "heim");
    ASSERT_TRUE(plattform::testhilfe::umgebung("HOME", (wurzel_ / "heim").string()));
    app_ = gui::anwendung();
    haupt_ = std::make_unique<Gtk::Window>();
    haupt_->set_title("Phasenhof");
    haupt_->set_default_size(900, 600);
    app_->add_window(*haupt_);
    haupt_->present();
    ASSERT_TRUE(gui::warteBis([&] { return haupt_->get_mapped(); }));
  }
  void TearDown() override {
    if (haupt_) app_->remove_window(*haupt_);
  }

  std::string umgebung(const std::string& name, const std::string& option) {
    const auto lauf = plattform::kindAusfuehren(kPython, {"-m", "venv", option, (wurzel_ / name).string()}, 120s,
                                                plattform::Fehlerausgabe::mitlesen);
    EXPECT_TRUE(lauf.erfolgreich()) << lauf.ausgabe;
    return (wurzel_ / name / "bin" / "python").string();
  }

  plattform::testhilfe::TemporaererOrdner ort_{"ph-einrichten-gui"};
  const fs::path wurzel_ = ort_.pfad();
  Glib::RefPtr<Gtk::Application> app_;
  std::unique_ptr<Gtk::Window> haupt_;
};

// The closed list shows the chosen entry whole, however long, within its width: the system's interpreter with
// its note and the long path of an environment wrap instead of losing their middle.
TEST_F(EinrichtenFenster, TheClosedListShowsTheWholeEntry) {
  const std::string lang = "/home/nutzerin/projekte/quantenrechnen/umgebungen/mit-numpy-und-qiskit/bin/python3";
  int n = 0;
  for (const Einrichten::PythonInfo& info : {Einrichten::PythonInfo{kPython, true, true}, Einrichten::PythonInfo{lang, false, false}}) {
    SCOPED_TRACE(info.pfad);
    einrichten_alarme::pythonPaketWaehlen(nullptr, {info});
    Gtk::MessageDialog* waehler = warteAufDialog("Python-Paket einrichten");
    ASSERT_NE(waehler, nullptr);
    auto* auswahl = finden<Gtk::DropDown>(*waehler);
    ASSERT_NE(auswahl, nullptr);
    const std::string eintrag = Einrichten::eintrag(info);
    // The label of the closed list (the open list has its own, unmapped while it is closed).
    Gtk::Label* gezeigt = nullptr;
    ASSERT_TRUE(gui::warteBis([&] {
      gezeigt = dynamic_cast<Gtk::Label*>(gui::finde(*auswahl, [&](Gtk::Widget& w) {
        auto* l = dynamic_cast<Gtk::Label*>(&w);
        return l && l->get_mapped() && l->get_text().raw() == eintrag;
      }));
      return gezeigt && gezeigt->get_width() > 0;
    })) << eintrag;
    gui::pumpen(300);
    PangoLayout* satz = gtk_label_get_layout(gezeigt->gobj());
    EXPECT_FALSE(pango_layout_is_ellipsized(satz));
    int breite = 0, hoehe = 0;
    pango_layout_get_pixel_size(satz, &breite, &hoehe);
    EXPECT_LE(breite, gezeigt->get_width());
    EXPECT_LE(hoehe, gezeigt->get_height());
    // The text stays inside the list, which keeps its width.
    graphene_rect_t rahmen;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(gezeigt->gobj()), GTK_WIDGET(auswahl->gobj()), &rahmen));
    EXPECT_GE(rahmen.origin.x, 0);
    EXPECT_GE(rahmen.origin.y, 0);
    EXPECT_LE(rahmen.origin.x + rahmen.size.width, auswahl->get_width());
    EXPECT_LE(rahmen.origin.y + rahmen.size.height, auswahl->get_height());
    EXPECT_EQ(auswahl->get_width(), 460);
    gui::bildschirmfoto("einrichten-waehler-ganz-" + std::to_string(++n));
    anklicken(*waehler, *gui::knopf(*waehler, "Abbrechen"));
    ASSERT_TRUE(gui::warteBis([] { return dialog("Python-Paket einrichten") == nullptr; }));
  }
}

TEST_F(EinrichtenFenster, ChooserListsTheInterpretersByRankAndInstallsIntoTheChosenOne) {
  const std::string mit = umgebung("mit-numpy", "--system-site-packages");
  const std::string ohne = umgebung("ohne numpy", "--without-pip");
  std::vector<Einrichten::PythonInfo> liste;
  for (const std::string& p : {std::string(kPython), ohne, mit}) liste.push_back(Einrichten::pythonPruefen(p));
  liste = Einrichten::sortiert(liste);

  einrichten_alarme::pythonPaketWaehlen(nullptr, liste);
  Gtk::MessageDialog* waehler = warteAufDialog("Python-Paket einrichten");
  ASSERT_NE(waehler, nullptr);
  EXPECT_TRUE(waehler->get_modal());
  EXPECT_EQ(waehler->property_secondary_text().get_value(), einrichten_texte::waehlerText);
  auto* auswahl = finden<Gtk::DropDown>(*waehler);
  ASSERT_NE(auswahl, nullptr);
  auto eintraege = std::dynamic_pointer_cast<Gtk::StringList>(auswahl->get_model());
  ASSERT_TRUE(eintraege);
  std::vector<std::string> texte;
  for (guint i = 0; i < eintraege->get_n_items(); ++i) texte.push_back(eintraege->get_string(i));
  EXPECT_EQ(texte, (std::vector<std::string>{mit, ohne + "   (ohne NumPy)",
                                             std::string(kPython) + "   (von der Paketverwaltung verwaltet, pip gesperrt)",
                                             "Andere Umgebung wählen …"}));
  EXPECT_EQ(auswahl->get_selected(), 0u);
  ASSERT_TRUE(gui::warteBis([&] { return auswahl->get_width() > 0; }));
  EXPECT_EQ(auswahl->get_width(), 460);
  int breite = 0, hoehe = 0;
  auswahl->get_size_request(breite, hoehe);
  EXPECT_EQ(breite, 460);
  EXPECT_EQ(hoehe, 26);
  gui::pumpen(500);
  gui::bildschirmfoto("einrichten-waehler");

  // The open list shows every line whole.
  anklicken(*waehler, *auswahl);
  gui::pumpen(700);
  gui::bildschirmfoto("einrichten-waehler-offen");
  tippen(*waehler, "key Escape");
  gui::pumpen(300);
  ASSERT_NE(dialog("Python-Paket einrichten"), nullptr);

  Gtk::Button* einrichten = gui::knopf(*waehler, "Einrichten");
  ASSERT_NE(einrichten, nullptr);
  anklicken(*waehler, *einrichten);
  Gtk::MessageDialog* fertig = warteAufDialog("Python-Paket eingerichtet");
  ASSERT_NE(fertig, nullptr);
  EXPECT_EQ(dialog("Python-Paket einrichten"), nullptr);
  const Meldung erwartet = einrichten_texte::paketBereit(mit);
  EXPECT_EQ(gezeigt(*fertig).text, erwartet.text);
  EXPECT_NE(gui::knopf(*fertig, "Befehl kopieren"), nullptr);
  EXPECT_NE(gui::knopf(*fertig, "Fertig"), nullptr);
  gui::pumpen(500);
  gui::bildschirmfoto("einrichten-paket-eingerichtet");
  EXPECT_TRUE(plattform::kindAusfuehren(mit, {"-c", "import phasenhof; assert phasenhof.version() == '0.9.0'"}, 60s)
                  .erfolgreich());
  anklicken(*fertig, *gui::knopf(*fertig, "Fertig"));
  ASSERT_TRUE(gui::warteBis([] { return dialog("Python-Paket eingerichtet") == nullptr; }));

  // The managed interpreter, chosen in the list, is refused with its alert.
  einrichten_alarme::pythonPaketWaehlen(nullptr, liste);
  waehler = warteAufDialog("Python-Paket einrichten");
  ASSERT_NE(waehler, nullptr);
  finden<Gtk::DropDown>(*waehler)->set_selected(2);
  anklicken(*waehler, *gui::knopf(*waehler, "Einrichten"));
  Gtk::MessageDialog* gesperrt = warteAufDialog("Diese Umgebung ist gesperrt");
  ASSERT_NE(gesperrt, nullptr);
  EXPECT_EQ(gezeigt(*gesperrt).text, einrichten_texte::verwaltet(kPython).text);
}

TEST_F(EinrichtenFenster, WithoutCandidatesOnlyTheOtherEnvironmentAndTheFileChooserTakesFoldersOrFiles) {
  const std::string ohne = umgebung("ohne-numpy", "--without-pip");
  fs::create_directories(wurzel_ / "leer");
  std::ofstream(wurzel_ / "notiz.txt") << "kein Python";

  // Runs the chooser with an empty list up to the file chooser.
  auto bisZurDateiwahl = [&]() -> Gtk::FileChooserDialog* {
    einrichten_alarme::pythonPaketWaehlen(nullptr, {});
    Gtk::MessageDialog* waehler = warteAufDialog("Python-Paket einrichten");
    if (!waehler) return nullptr;
    auto eintraege = std::dynamic_pointer_cast<Gtk::StringList>(finden<Gtk::DropDown>(*waehler)->get_model());
    EXPECT_EQ(eintraege->get_n_items(), 1u);
    EXPECT_EQ(eintraege->get_string(0), "Andere Umgebung wählen …");
    anklicken(*waehler, *gui::knopf(*waehler, "Einrichten"));
    Gtk::FileChooserDialog* wahl = nullptr;
    gui::warteBis([&] { return (wahl = dateiwahl()) != nullptr && wahl->get_mapped(); });
    gui::pumpen(500);
    return wahl;
  };
  // The file chooser's location field, once it is shown.
  auto ortsfeld = [](Gtk::FileChooserDialog& wahl) {
    return dynamic_cast<Gtk::Entry*>(gui::finde(wahl, [](Gtk::Widget& w) {
      return std::string(G_OBJECT_TYPE_NAME(w.gobj())) == "GtkFileChooserEntry" && w.get_mapped();
    }));
  };
  // Types a path into the file chooser's location and goes there: into a folder (the chooser then shows
  // it), or onto a file (the chooser takes it and closes).
  auto gehenZu = [&](Gtk::FileChooserDialog& wahl, const fs::path& ziel) {
    tippen(wahl, "key ctrl+l");
    ASSERT_TRUE(gui::warteBis([&] { return ortsfeld(wahl) != nullptr; }));
    gui::pumpen(300);
    tippen(wahl, "type --delay 5 '" + ziel.string() + "'");
    auto getippt = [&] {
      Gtk::Entry* feld = ortsfeld(wahl);
      return feld && feld->get_text().raw() == ziel.string();
    };
    ASSERT_TRUE(gui::warteBis(getippt)) << (ortsfeld(wahl) ? ortsfeld(wahl)->get_text().raw() : "kein Ortsfeld");
    gui::pumpen(300);
    auto dort = [&] {
      if (!fs::is_directory(ziel)) return !wahl.get_mapped();
      auto ordner = wahl.get_current_folder();
      return ordner && ordner->get_path() == ziel.parent_path().string();
    };
    // A Return that comes while the chooser still reads the typed folder goes unheard: the path still stands
    // in the field, and a person presses Return again.
    for (int versuch = 0; versuch < 5; ++versuch) {
      tippen(wahl, "key Return");
      if (gui::warteBis(dort, 10000) || !getippt()) break;
    }
    EXPECT_TRUE(gui::warteBis(dort));
    gui::pumpen(700);
  };

  // A folder without bin/python3 or bin/python.
  Gtk::FileChooserDialog* wahl = bisZurDateiwahl();
  ASSERT_NE(wahl, nullptr);
  EXPECT_EQ(wahl->get_title(), einrichten_texte::auswahlHinweis);
  EXPECT_TRUE(wahl->get_modal());
  ASSERT_NO_FATAL_FAILURE(gehenZu(*wahl, wurzel_ / "leer" / ""));
  EXPECT_EQ(wahl->get_current_folder()->get_path(), (wurzel_ / "leer").string());
  gui::bildschirmfoto("einrichten-dateiwahl");
  anklicken(*wahl, *gui::knopf(*wahl, "Ordner nehmen"));
  Gtk::MessageDialog* keins = warteAufDialog("Kein Python");
  ASSERT_NE(keins, nullptr);
  EXPECT_EQ(gezeigt(*keins).text, "In diesem Ordner liegt kein „bin/python“.");
  anklicken(*keins, *gui::knopf(*keins, "Fertig"));
  ASSERT_TRUE(gui::warteBis([] { return dialog("Kein Python") == nullptr; })) << "„Kein Python“ stayed open";

  // A virtual environment's folder: its bin/python3, without NumPy.
  wahl = bisZurDateiwahl();
  ASSERT_NE(wahl, nullptr);
  ASSERT_NO_FATAL_FAILURE(gehenZu(*wahl, wurzel_ / "ohne-numpy" / ""));
  anklicken(*wahl, *gui::knopf(*wahl, "Ordner nehmen"));
  Gtk::MessageDialog* numpy = warteAufDialog("NumPy fehlt");
  ASSERT_NE(numpy, nullptr);
  EXPECT_EQ(gezeigt(*numpy).text, einrichten_texte::numpyFehlt((wurzel_ / "ohne-numpy" / "bin" / "python3").string()).text);
  anklicken(*numpy, *gui::knopf(*numpy, "Fertig"));
  ASSERT_TRUE(gui::warteBis([] { return dialog("NumPy fehlt") == nullptr; })) << "„NumPy fehlt“ stayed open";

  // A file is taken as it is: this one is no interpreter, so the probe fails.
  wahl = bisZurDateiwahl();
  ASSERT_NE(wahl, nullptr);
  ASSERT_NO_FATAL_FAILURE(gehenZu(*wahl, wurzel_ / "notiz.txt"));
  Gtk::MessageDialog* datei = warteAufDialog("NumPy fehlt");
  ASSERT_NE(datei, nullptr);
  EXPECT_EQ(gezeigt(*datei).text, einrichten_texte::numpyFehlt((wurzel_ / "notiz.txt").string()).text);
  anklicken(*datei, *gui::knopf(*datei, "Fertig"));
  ASSERT_TRUE(gui::warteBis([] { return dialog("NumPy fehlt") == nullptr; })) << "„NumPy fehlt“ stayed open";

  // Cancelling ends the action without an alert.
  wahl = bisZurDateiwahl();
  ASSERT_NE(wahl, nullptr);
  // A click that comes while the chooser still lays out the folder it opened goes astray; a person clicks
  // again while it is there.
  for (int versuch = 0; versuch < 3 && dateiwahl() == wahl; ++versuch) {
    anklicken(*wahl, *gui::knopf(*wahl, "Abbrechen"));
    gui::warteBis([&] { return dateiwahl() != wahl; }, 10000);
  }
  // Every alert before was closed with "Fertig" and has gone; the cancelled chooser leaves none.
  const auto keinDialog = [] {
    if (dateiwahl() != nullptr) return false;
    for (Gtk::Window* w : gui::fenster()) {
      if (dynamic_cast<Gtk::MessageDialog*>(w) && w->get_visible()) return false;
    }
    return true;
  };
  const auto offen = [] {
    std::string titel;
    for (Gtk::Window* w : gui::fenster())
      if (w->get_visible()) titel += "„" + w->get_title() + "“ ";
    return titel;
  };
  EXPECT_TRUE(gui::warteBis(keinDialog)) << offen();
  // Nor does one come later.
  gui::pumpen(1000);
  EXPECT_TRUE(keinDialog()) << offen();
}

TEST(EinrichtenMenue, CommandLineLinkFromTheEntryPointWithAReadOnlySystemFolder) {
  if (::geteuid() != 0 || !eigenesUsrLocalBin(true)) GTEST_SKIP() << "needs a mount namespace of its own";
  plattform::testhilfe::TemporaererOrdner ort("ph-einrichten-cli");
  const fs::path& heim = ort.pfad();
  ASSERT_TRUE(plattform::testhilfe::umgebung("HOME", heim.string()));
  auto app = gui::anwendung();
  Gtk::Window haupt;
  app->add_window(haupt);
  haupt.present();

  einrichten_alarme::kommandozeile(nullptr);
  const fs::path ordner = heim / ".local" / "bin";
  Gtk::MessageDialog* meldung = warteAufDialog("Kommandozeile eingerichtet", 30000);
  ASSERT_NE(meldung, nullptr);
  EXPECT_EQ(fs::read_symlink(ordner / "phasenhof"), fs::path(PH_BUILD_ROOT) / "libexec" / "phasenhof" / "phasenhof");
  const Meldung erwartet = einrichten_texte::cliNichtImSuchpfad(ordner.string(), Einrichten::loginShell());
  EXPECT_EQ(gezeigt(*meldung).text, erwartet.text);
  gui::pumpen(400);
  gui::bildschirmfoto("einrichten-kommandozeile");
  anklicken(*meldung, *gui::knopf(*meldung, "Befehl kopieren"));
  ASSERT_TRUE(gui::warteBis([] { return dialog("Kommandozeile eingerichtet") == nullptr; }));
  EXPECT_EQ(zwischenablage(), *erwartet.kopieren);
  EXPECT_TRUE(fs::is_empty("/usr/local/bin"));
  app->remove_window(haupt);
}

TEST(EinrichtenMenue, CommandLineLinkIntoAWritableSystemFolder) {
  if (::geteuid() != 0 || !eigenesUsrLocalBin(false)) GTEST_SKIP() << "needs a mount namespace of its own";
  auto app = gui::anwendung();
  einrichten_alarme::kommandozeile(nullptr);
  Gtk::MessageDialog* meldung = warteAufDialog("Kommandozeile eingerichtet", 30000);
  ASSERT_NE(meldung, nullptr);
  EXPECT_EQ(gezeigt(*meldung).text, einrichten_texte::cliBereit("/usr/local/bin").text);
  EXPECT_EQ(fs::read_symlink("/usr/local/bin/phasenhof"), fs::path(PH_BUILD_ROOT) / "libexec" / "phasenhof" / "phasenhof");
}

TEST(EinrichtenMenue, PythonPackageFromTheEntryPointListsTheSettingsEnvironmentFirst) {
  if (::geteuid() != 0 || !eigenesUsrLocalBin(true)) GTEST_SKIP() << "needs a mount namespace of its own";
  if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  plattform::testhilfe::TemporaererOrdner ort("ph-einrichten-py");
  const fs::path& wurzel = ort.pfad();
  fs::create_directories(wurzel / "heim");
  ASSERT_TRUE(plattform::testhilfe::umgebung("HOME", (wurzel / "heim").string()));
  // The person's own python3 is asked first: here it is the system's, whatever shell started the test.
  ASSERT_TRUE(plattform::testhilfe::umgebung("PATH", "/usr/bin:/bin"));
  ASSERT_TRUE(plattform::testhilfe::umgebung("VIRTUAL_ENV", std::nullopt));
  ASSERT_TRUE(plattform::testhilfe::umgebung("CONDA_PREFIX", std::nullopt));
  const auto venv = plattform::kindAusfuehren(kPython, {"-m", "venv", "--without-pip", (wurzel / "umgebung").string()},
                                              120s, plattform::Fehlerausgabe::mitlesen);
  ASSERT_TRUE(venv.erfolgreich()) << venv.ausgabe;
  const std::string python = (wurzel / "umgebung" / "bin" / "python").string();
  ASSERT_FALSE(plattform::Vorgaben::global().setzeTextListe("tempoPython", {python}));
  auto app = gui::anwendung();

  einrichten_alarme::pythonPaket(nullptr);
  Gtk::MessageDialog* waehler = warteAufDialog("Python-Paket einrichten", 60000);
  ASSERT_NE(waehler, nullptr);
  auto eintraege = std::dynamic_pointer_cast<Gtk::StringList>(finden<Gtk::DropDown>(*waehler)->get_model());
  ASSERT_TRUE(eintraege);
  ASSERT_GE(eintraege->get_n_items(), 3u);
  EXPECT_EQ(eintraege->get_string(0).raw(), python + "   (ohne NumPy)");
  EXPECT_EQ(eintraege->get_string(eintraege->get_n_items() - 2).raw(),
            std::string(kPython) + "   (von der Paketverwaltung verwaltet, pip gesperrt)");
  anklicken(*waehler, *gui::knopf(*waehler, "Einrichten"));
  Gtk::MessageDialog* meldung = warteAufDialog("NumPy fehlt");
  ASSERT_NE(meldung, nullptr);
  EXPECT_EQ(gezeigt(*meldung).text, einrichten_texte::numpyFehlt(python).text);
}

// While the interpreters are probed (a slow one first), a window with a spinner says so and names the one being
// probed; it is gone when the chooser opens.
TEST(EinrichtenMenue, PythonSearchShowsTheInterpreterBeingProbed) {
  plattform::testhilfe::TemporaererOrdner ort("ph-einrichten-suche");
  const fs::path& wurzel = ort.pfad();
  fs::create_directories(wurzel / "heim");
  ASSERT_TRUE(plattform::testhilfe::umgebung("HOME", (wurzel / "heim").string()));
  const fs::path langsam = wurzel / "langsames-python";
  {
    std::ofstream skript(langsam);
    skript << "#!/bin/sh\nsleep 3\nprintf '%s\\n' '{\"numpy\": true, \"verwaltet\": false}'\n";
  }
  fs::permissions(langsam, fs::perms::owner_all);
  ASSERT_FALSE(plattform::Vorgaben::global().setzeTextListe("tempoPython", {langsam.string()}));
  auto app = gui::anwendung();

  einrichten_alarme::pythonPaket(nullptr);
  Gtk::Window* suche = nullptr;
  ASSERT_TRUE(gui::warteBis([&] {
    for (Gtk::Window* w : gui::fenster()) {
      if (w->get_visible() && !dynamic_cast<Gtk::MessageDialog*>(w) &&
          gui::texte(*w).find("Suche Python …") != std::string::npos)
        suche = w;
    }
    return suche != nullptr && gui::texte(*suche).find("Prüfe " + langsam.string()) != std::string::npos;
  }, 20000));
  gui::pumpen(300);
  gui::bildschirmfoto("python-suche");
  Gtk::MessageDialog* waehler = warteAufDialog("Python-Paket einrichten", 120000);
  ASSERT_NE(waehler, nullptr);
  EXPECT_TRUE(gui::warteBis([&] {
    for (Gtk::Window* w : gui::fenster())
      if (w->get_visible() && gui::texte(*w).find("Suche Python …") != std::string::npos) return false;
    return true;
  }));
  anklicken(*waehler, *gui::knopf(*waehler, "Abbrechen"));
}

// Both setup actions from the real menu bar of the main window, clicked as a person clicks them: the
// command-line link into ~/.local/bin (the system folder is a read-only stand-in), then the Python package
// into the environment of the settings; afterwards the package runs a Bell pair through that link.
class EinrichtenAusDemMenue : public gui::Hauptfenster {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !eigenesUsrLocalBin(true)) GTEST_SKIP() << "needs a mount namespace of its own";
    if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
    fs::create_directories(wurzel_ / "heim");
    fs::create_directories(wurzel_ / "arbeit");
    fs::copy_file(PH_TESTDATA + "/profi/bell.qasm", wurzel_ / "arbeit" / "bell.qasm");
    ASSERT_TRUE(plattform::testhilfe::umgebung("HOME", (wurzel_ / "heim").string()));
    const auto venv = plattform::kindAusfuehren(
        kPython, {"-m", "venv", "--system-site-packages", (wurzel_ / "umgebung").string()}, 120s,
        plattform::Fehlerausgabe::mitlesen);
    ASSERT_TRUE(venv.erfolgreich()) << venv.ausgabe;
    python_ = (wurzel_ / "umgebung" / "bin" / "python").string();
    ASSERT_FALSE(plattform::Vorgaben::global().setzeTextListe("tempoPython", {python_}));
    gui::Hauptfenster::SetUp();
  }

  // Opens "Profi" in the main window's menu bar and clicks the item `titel`.
  void waehlen(const std::string& titel, const std::string& bild) {
    Gtk::Window& haupt = *steuerung->fenster();
    Gtk::Widget* menue = gui::menueTitel(haupt, "Profi");
    ASSERT_NE(menue, nullptr);
    ASSERT_TRUE(gui::klickeAuf(*menue));
    Gtk::Widget* punkt = nullptr;
    ASSERT_TRUE(gui::warteBis([&] { return (punkt = gui::menuePunkt(haupt, titel)) != nullptr; }));
    gui::pumpen(400);
    gui::bildschirmfoto(bild);
    ASSERT_TRUE(gui::klickeAuf(*punkt));
  }

  plattform::testhilfe::TemporaererOrdner ort_{"ph-einrichten-menue"};
  const fs::path wurzel_ = ort_.pfad();
  std::string python_;
};

TEST_F(EinrichtenAusDemMenue, CommandLineThenPythonPackageThenABellPairThroughBoth) {
  Gtk::Window& haupt = *steuerung->fenster();
  ASSERT_TRUE(gui::fokus(haupt));
  ASSERT_TRUE(gui::kopfGemalt(haupt));

  waehlen("Kommandozeile einrichten …", "einrichten-menue-profi");
  Gtk::MessageDialog* link = warteAufDialog("Kommandozeile eingerichtet", 30000);
  ASSERT_NE(link, nullptr);
  const fs::path ordner = wurzel_ / "heim" / ".local" / "bin";
  const fs::path befehl = fs::path(PH_BUILD_ROOT) / "libexec" / "phasenhof" / "phasenhof";
  EXPECT_EQ(fs::read_symlink(ordner / "phasenhof"), befehl);
  EXPECT_EQ(gezeigt(*link).text, einrichten_texte::cliNichtImSuchpfad(ordner.string(), Einrichten::loginShell()).text);
  EXPECT_TRUE(fs::is_empty("/usr/local/bin"));
  gui::pumpen(400);
  gui::bildschirmfoto("einrichten-menue-kommandozeile");
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*link, "Fertig")));
  ASSERT_TRUE(gui::warteBis([] { return dialog("Kommandozeile eingerichtet") == nullptr; }));

  waehlen("Python-Paket einrichten …", "einrichten-menue-profi-python");
  Gtk::MessageDialog* waehler = warteAufDialog("Python-Paket einrichten", 60000);
  ASSERT_NE(waehler, nullptr);
  auto* auswahl = finden<Gtk::DropDown>(*waehler);
  ASSERT_NE(auswahl, nullptr);
  auto eintraege = std::dynamic_pointer_cast<Gtk::StringList>(auswahl->get_model());
  ASSERT_TRUE(eintraege);
  // The settings' environment has NumPy and is no system one: first, and selected.
  ASSERT_GE(eintraege->get_n_items(), 2u);
  EXPECT_EQ(eintraege->get_string(0).raw(), python_);
  EXPECT_EQ(auswahl->get_selected(), 0u);
  EXPECT_EQ(eintraege->get_string(eintraege->get_n_items() - 1).raw(), einrichten_texte::andereUmgebung);
  gui::pumpen(400);
  gui::bildschirmfoto("einrichten-menue-waehler");
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*waehler, "Einrichten")));
  Gtk::MessageDialog* fertig = warteAufDialog("Python-Paket eingerichtet", 180000);
  ASSERT_NE(fertig, nullptr);
  EXPECT_EQ(gezeigt(*fertig).text, einrichten_texte::paketBereit(python_).text);
  gui::pumpen(400);
  gui::bildschirmfoto("einrichten-menue-paket");
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*fertig, "Fertig")));
  ASSERT_TRUE(gui::warteBis([] { return dialog("Python-Paket eingerichtet") == nullptr; }));

  // What alert 13 suggests, in a shell whose search path holds the link's folder (as alert 6 asks).
  const std::string pfad = ordner.string() + ":" + std::getenv("PATH");
  const auto lauf = plattform::kindAusfuehren(
      "/usr/bin/env",
      {"PATH=" + pfad, "PHASENHOF_CLI=", python_, "-c",
       "import json, phasenhof as ph; print(json.dumps(ph.run('bell.qasm').counts))"},
      120s, plattform::Fehlerausgabe::mitlesen, (wurzel_ / "arbeit").string());
  ASSERT_TRUE(lauf.erfolgreich()) << lauf.ausgabe;
  const nlohmann::json counts = nlohmann::json::parse(lauf.ausgabe.substr(lauf.ausgabe.find('{')));
  int64_t summe = 0;
  for (const auto& [antwort, anzahl] : counts.items()) {
    EXPECT_TRUE(antwort == "00" || antwort == "11") << antwort;
    summe += anzahl.get<int64_t>();
  }
  EXPECT_EQ(summe, 2048);
}

}  // namespace
