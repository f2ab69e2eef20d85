// What the person deleted stays deleted whichever way the application ends: its menu's "Phasenhof beenden",
// SIGTERM, SIGINT or SIGHUP through the main loop, or its last window closed. The Pro window's working copy
// after "Gespeicherte Angaben löschen …" → "Gelöscht", whether the window was open or never shown; a run
// deleted in the Pro window ("Lauf gelöscht") while it could still be undone. A run whose file cannot be
// removed then is told at once: in an alert when the Pro window closes (over the main window), and before
// the windows go when the person quits; at a signal on the standard error stream. Each case reads the
// settings file and the history folder afterwards, and what a next start finds there. Screenshots land in
// <build>/gui-bilder/.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <glibmm/main.h>
#include <gtkmm/listbox.h>

#include "gui_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/vorgaben.h"
#include "plattform/zeit.h"
#include "profi/beispiele.h"
#include "profi/profi.h"
#include "profi/verlauf_ablage.h"
#include "profi/views/profi_ansicht.h"
#include "shell/profi_fenster.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGeheim = "GEHEIMER ENTWURF";

enum class Weg { menue, sigterm, sigint, sighup, letztesFenster };

std::string name(Weg weg) {
  switch (weg) {
    case Weg::menue: return "Menue";
    case Weg::sigterm: return "SIGTERM";
    case Weg::sigint: return "SIGINT";
    case Weg::sighup: return "SIGHUP";
    case Weg::letztesFenster: return "LetztesFenster";
  }
  return "?";
}

std::string lies(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The labels below `w` that are on screen.
std::string sichtbareTexte(Gtk::Widget& w) {
  if (!w.get_mapped()) return "";
  std::string alle;
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) alle += l->get_text() + "\n";
  for (Gtk::Widget* k = w.get_first_child(); k; k = k->get_next_sibling()) alle += sichtbareTexte(*k);
  return alle;
}

// The application as the program runs it: the settings hold a working copy of the Pro window and the
// history one run, "Bell", when it starts; its controller is connected to the application before the main
// window is made (as Steuerung::ausfuehren does), so the ways out are the program's. The main loop runs from
// `beenden` on; before that the test drives the windows itself.
struct Ende : gui::Hauptfenster {
  void SetUp() override {
    // As started from a terminal, whatever the test's own parent ignores.
    for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
    vorbereiten();
    if (HasFatalFailure() || IsSkipped()) return;
    const fs::path vorgaben = plattform::konfigOrdner() / "vorgaben.ini";
    fs::create_directories(vorgaben.parent_path());
    std::ofstream(vorgaben) << "[Phasenhof]\ndatenschutzHinweisBestaetigt=1\nprofiEntwurfText=" << kGeheim
                            << "\nprofiEntwurfFormat=eigen\nprofiEntwurfTitel=Geheim\n";
    app = gui::anwendung();
    steuerung = std::make_unique<Steuerung>(app, dienste());
    steuerung->verbinden();
    steuerung->starten();
    web = steuerung->web();
    ASSERT_TRUE(gui::geladen(web));
  }

  // Before the start: the run saved into the history.
  virtual void vorbereiten() { laufSichern(); }

  void laufSichern() {
    Lauf bell;
    bell.titel = "Bell";
    bell.format = ProgrammFormat::eigen;
    bell.text = "QUBITS 2\nH 0\nCX 0 1\n";
    bell.datum = plattform::jetzt() - std::chrono::minutes(10);
    ASSERT_FALSE(VerlaufAblage::sichernMitGrund(bell));
    datei = VerlaufAblage::ordner() / (bell.id.text() + ".json");
  }

  // The main window brought over the Pro window, which covers it (without a window manager every window
  // opens at the same place), as a click on it would: raised, focused, its page on screen.
  bool hauptfensterNachVorne() {
    Gtk::Window& haupt = *steuerung->fenster();
    GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(haupt.gobj()));
    return flaeche &&
           gui::ausfuehren("xdotool windowraise " + std::to_string(gdk_x11_surface_get_xid(flaeche))) == 0 &&
           hauptfensterVorne();
  }

  // Control+2 in the main window; answers the Pro window's root view once it is in front and shows the
  // model's text.
  ProfiAnsicht* profiOeffnen() {
    EXPECT_TRUE(gui::fokus(*steuerung->fenster()));
    EXPECT_EQ(gui::ausfuehren("xdotool key --clearmodifiers ctrl+2"), 0);
    if (!gui::warteBis([] { return ProfiFenster::istVorne(); })) {
      ADD_FAILURE() << "no Pro window in front";
      return nullptr;
    }
    auto* ansicht = dynamic_cast<ProfiAnsicht*>(
        gui::finde(*ProfiFenster::fenster(), [](Gtk::Widget& w) { return dynamic_cast<ProfiAnsicht*>(&w) != nullptr; }));
    if (!ansicht || !gui::warteBis([&] {
          return ansicht->get_width() >= 1100 && ansicht->editor().editor().text() == Profi::shared().text();
        })) {
      ADD_FAILURE() << "no root view showing the model";
      return nullptr;
    }
    gui::pumpen(300);
    return ansicht;
  }

  // The person clicks the run and presses Delete: the list is empty and offers to undo, for longer than the
  // test takes to end the application; the file stays meanwhile.
  void laufLoeschen(ProfiAnsicht& ansicht) {
    Profi& m = Profi::shared();
    m.setzeWiderrufFrist(600);
    Gtk::ListBox& liste = ansicht.verlauf().liste();
    ASSERT_EQ(m.verlauf().size(), 1u);
    ASSERT_TRUE(gui::klickeAuf(*liste.get_row_at_index(0)));
    ASSERT_TRUE(gui::warteBis([&] { return liste.get_row_at_index(0)->is_focus() && m.auswahl(); }));
    ASSERT_EQ(gui::ausfuehren("xdotool key --clearmodifiers Delete"), 0);
    ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().empty(); }));
    EXPECT_EQ(ansicht.verlauf().widerrufText().get_text(), "Lauf gelöscht");
    EXPECT_TRUE(gui::warteBis([&] {
      return sichtbareTexte(ansicht.verlauf()).find("Noch keine Läufe") != std::string::npos &&
             sichtbareTexte(ansicht.verlauf()).find("Rückgängig") != std::string::npos;
    }));
    EXPECT_TRUE(fs::exists(datei));
  }

  // Runs the application's main loop and ends it by `weg` once it runs; `jeweils` is called on the loop
  // every tenth of a second until it answers true. Answers the exit status; a loop still running after five
  // minutes is ended and counts as a hang.
  int beenden(Weg weg, std::function<bool()> jeweils = {}) {
    Glib::signal_idle().connect_once([this, weg] { ausloesen(weg); });
    sigc::connection uhr;
    if (jeweils) uhr = Glib::signal_timeout().connect([jeweils] { return !jeweils(); }, 100);
    sigc::connection wache = Glib::signal_timeout().connect_seconds([this] {
      haengt = true;
      app->quit();
      return false;
    }, 300);
    const int status = app->run(0, nullptr);
    uhr.disconnect();
    wache.disconnect();
    return status;
  }

  void ausloesen(Weg weg) {
    switch (weg) {
      case Weg::menue: {
        // "Phasenhof beenden" from the main window's menu bar, with the pointer.
        Gtk::Window& haupt = *steuerung->fenster();
        Gtk::Widget* titel = nullptr;
        Gtk::Widget* punkt = nullptr;
        const bool geklickt =
            hauptfensterNachVorne() && (titel = gui::menueTitel(haupt, "Phasenhof")) && gui::klickeAuf(*titel) &&
            gui::warteBis([&] { return (punkt = gui::menuePunkt(haupt, "Phasenhof beenden")) != nullptr; }) &&
            gui::klickeAuf(*punkt);
        if (!geklickt) {
          ADD_FAILURE() << "\"Phasenhof beenden\" not chosen";
          app->quit();
        }
        break;
      }
      case Weg::sigterm: kill(getpid(), SIGTERM); break;
      case Weg::sigint: kill(getpid(), SIGINT); break;
      case Weg::sighup: kill(getpid(), SIGHUP); break;
      case Weg::letztesFenster:
        // The main window first, so the Pro window, when shown, is the last one.
        steuerung->fenster()->close();
        if (Gtk::Window* profi = ProfiFenster::fenster(); profi && profi->get_visible()) profi->close();
        break;
    }
  }

  fs::path datei;  // the run's file
  bool haengt = false;
};

// ---- The working copy after "Gelöscht".

struct ArbeitsstandFall {
  Weg weg;
  bool profiOffen;  // the Pro window is open before the deletion (else never shown in this session)
};

class ArbeitsstandNachDemLoeschen : public Ende, public ::testing::WithParamInterface<ArbeitsstandFall> {};

TEST_P(ArbeitsstandNachDemLoeschen, KommtBeimBeendenNichtWieder) {
  const auto [weg, profiOffen] = GetParam();
  const Beispiel& erstes = Beispiele::liste().front();
  const fs::path vorgaben = plattform::Vorgaben::global().datei();
  ProfiAnsicht* ansicht = nullptr;
  if (profiOffen) {
    ansicht = profiOeffnen();
    ASSERT_NE(ansicht, nullptr);
    EXPECT_EQ(ansicht->editor().editor().text(), kGeheim);
    ASSERT_TRUE(hauptfensterNachVorne());
  }

  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  ASSERT_EQ(alarm->property_text().get_value().raw(), "Gelöscht");
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*alarm, "OK")));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog("Gelöscht") == nullptr; }));
  const std::string geloescht = lies(vorgaben);
  EXPECT_EQ(geloescht.find("profiEntwurf"), std::string::npos) << geloescht;
  EXPECT_FALSE(fs::exists(datei));
  if (ansicht) {
    // The open editor starts over as on a first start: no deleted text on screen.
    EXPECT_TRUE(gui::warteBis([&] { return ansicht->editor().editor().text() == erstes.text; }));
    EXPECT_EQ(ansicht->editor().titel().get_text().raw(), erstes.titel);
    EXPECT_EQ(ProfiFenster::fenster()->get_title().raw(), "Phasenhof Profi · " + erstes.titel);
  }

  EXPECT_EQ(beenden(weg), 0);
  EXPECT_FALSE(haengt);
  const std::string danach = lies(vorgaben);
  EXPECT_EQ(danach.find("profiEntwurf"), std::string::npos) << danach;
  EXPECT_EQ(danach.find("GEHEIM"), std::string::npos) << danach;
  // The next start shows the first example.
  plattform::Vorgaben naechste(vorgaben);
  EXPECT_EQ(Profi(naechste).text(), erstes.text);
}

INSTANTIATE_TEST_SUITE_P(Wege, ArbeitsstandNachDemLoeschen,
                         ::testing::Values(ArbeitsstandFall{Weg::menue, false}, ArbeitsstandFall{Weg::sigterm, false},
                                           ArbeitsstandFall{Weg::menue, true}, ArbeitsstandFall{Weg::sigterm, true},
                                           ArbeitsstandFall{Weg::sighup, false},
                                           ArbeitsstandFall{Weg::letztesFenster, true}),
                         [](const auto& info) {
                           return name(info.param.weg) + (info.param.profiOffen ? "ProfiOffen" : "ProfiNieGezeigt");
                         });

// What the person types after the deletion is theirs: it is stored at the end as usual.
TEST_F(Ende, WasNachDemLoeschenGetipptWirdBleibt) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  ASSERT_TRUE(hauptfensterNachVorne());
  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*alarm, "OK")));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog("Gelöscht") == nullptr; }));
  const std::string erstes = Beispiele::liste().front().text;
  GdkSurface* profi = gtk_native_get_surface(GTK_NATIVE(ProfiFenster::fenster()->gobj()));
  ASSERT_EQ(gui::ausfuehren("xdotool windowraise " + std::to_string(gdk_x11_surface_get_xid(profi))), 0);
  ASSERT_TRUE(gui::fokus(*ProfiFenster::fenster()));
  ASSERT_TRUE(gui::klickeAuf(ansicht->editor().editor()));
  EXPECT_EQ(gui::ausfuehren("xdotool key --clearmodifiers ctrl+End Return"), 0);
  EXPECT_EQ(gui::ausfuehren("xdotool type --delay 20 'h q[1];'"), 0);
  ASSERT_TRUE(gui::warteBis([&] { return Profi::shared().text().ends_with("\nh q[1];"); })) << Profi::shared().text();
  const std::string getippt = Profi::shared().text();

  EXPECT_EQ(beenden(Weg::menue), 0);
  EXPECT_FALSE(haengt);
  plattform::Vorgaben naechste(plattform::Vorgaben::global().datei());
  EXPECT_EQ(naechste.text("profiEntwurfText"), getippt);
  EXPECT_EQ(lies(naechste.datei()).find("GEHEIM"), std::string::npos);
}

// ---- A run deleted in the Pro window, within the time to undo.

class LaufGeloescht : public Ende, public ::testing::WithParamInterface<Weg> {};

TEST_P(LaufGeloescht, BleibtGeloeschtWieImmerDieAnwendungEndet) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  laufLoeschen(*ansicht);

  EXPECT_EQ(beenden(GetParam()), 0);
  EXPECT_FALSE(haengt);
  EXPECT_FALSE(fs::exists(datei));
  EXPECT_TRUE(VerlaufAblage::laden().empty());  // the next start lists none
}

INSTANTIATE_TEST_SUITE_P(Wege, LaufGeloescht,
                         ::testing::Values(Weg::menue, Weg::sigterm, Weg::sigint, Weg::sighup, Weg::letztesFenster),
                         [](const auto& info) { return name(info.param); });

// ---- A run whose file cannot be removed: a read-only tmpfs as the history folder as root (who removes
// anywhere), in a mount namespace of the test's own; mode 0555 for anyone else.

struct NichtLoeschbar : Ende {
  void vorbereiten() override {
    ordner = VerlaufAblage::ordner();
    if (geteuid() == 0) {
      // While this process has a single thread: what it mounts goes with it, however it ends.
      if (!plattform::testhilfe::eigenerNamensraum()) GTEST_SKIP() << "no mount namespace of its own here";
      platte = std::make_unique<plattform::testhilfe::KleinesDateisystem>(ordner, "300k");
      if (!platte->bereit()) GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    laufSichern();
    if (platte) {
      ASSERT_TRUE(platte->nurLesbar());
    } else {
      ASSERT_EQ(chmod(ordner.c_str(), 0555), 0);
    }
  }
  void TearDown() override { chmod(ordner.c_str(), 0755); }

  std::string meldung() const {
    return "Der Lauf ließ sich nicht löschen: „" + datei.string() + "“ (" +
           (platte ? "schreibgeschütztes Dateisystem" : "keine Berechtigung") + ").";
  }

  fs::path ordner;
  std::unique_ptr<plattform::testhilfe::KleinesDateisystem> platte;
};

// Closing the Pro window makes the deletion final: the failure is an alert over the main window at once,
// and the run is back in the list.
TEST_F(NichtLoeschbar, BeimSchliessenDesProfiFenstersKommtDieMeldungSofort) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  laufLoeschen(*ansicht);
  ProfiFenster::fenster()->close();
  Gtk::MessageDialog* alarm = gui::warteAufDialog(ProfiFenster::kNichtGeloescht);
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->property_secondary_text().get_value().raw(), meldung());
  EXPECT_EQ(alarm->get_transient_for(), steuerung->fenster());
  EXPECT_EQ(Profi::shared().verlauf().size(), 1u);
  gui::pumpen(300);
  gui::bildschirmfoto("geloescht-bleibt-schliessen");
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*alarm, "OK")));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog(ProfiFenster::kNichtGeloescht) == nullptr; }));

  // Said once: quitting then says nothing more.
  bool nochmal = false;
  EXPECT_EQ(beenden(Weg::menue, [&] { return nochmal = gui::dialog(ProfiFenster::kNichtGeloescht) != nullptr; }), 0);
  EXPECT_FALSE(nochmal);
  EXPECT_FALSE(haengt);
  EXPECT_TRUE(fs::is_regular_file(datei));
  EXPECT_EQ(VerlaufAblage::laden().size(), 1u);
}

// Quitting, by the menu or by closing the last window, within the time to undo: the alert comes while the
// application still runs, and it ends once the alert is read.
class NichtLoeschbarBeimBeenden : public NichtLoeschbar, public ::testing::WithParamInterface<Weg> {};

TEST_P(NichtLoeschbarBeimBeenden, DieMeldungKommtBevorDieAnwendungEndet) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  laufLoeschen(*ansicht);
  const Weg weg = GetParam();
  std::string text;
  bool hauptSichtbar = false, gelesen = false;
  const int status = beenden(weg, [&] {
    Gtk::MessageDialog* alarm = gui::dialog(ProfiFenster::kNichtGeloescht);
    if (!alarm || !alarm->get_mapped()) return false;
    text = alarm->property_secondary_text().get_value().raw();
    hauptSichtbar = steuerung->fenster()->get_visible();
    gui::pumpen(300);
    gui::bildschirmfoto("geloescht-bleibt-beenden-" + name(weg));
    gelesen = gui::klickeAuf(*gui::knopf(*alarm, "OK"));
    return true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(haengt);
  EXPECT_TRUE(gelesen);
  EXPECT_EQ(text, meldung());
  EXPECT_EQ(hauptSichtbar, weg == Weg::menue);
  EXPECT_TRUE(fs::is_regular_file(datei));
  EXPECT_EQ(VerlaufAblage::laden().size(), 1u);  // listed at the next start, as its file is there
}

INSTANTIATE_TEST_SUITE_P(Wege, NichtLoeschbarBeimBeenden, ::testing::Values(Weg::menue, Weg::letztesFenster),
                         [](const auto& info) { return name(info.param); });

// SIGTERM asks the application to end now (a logout, a shutdown, kill): no alert holds it up, and the
// failure goes to the standard error stream.
TEST_F(NichtLoeschbar, BeiSigtermStehtDieMeldungAufDerFehlerausgabe) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  laufLoeschen(*ansicht);
  const fs::path fehler = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "fehlerausgabe";
  const int alt = dup(2);
  const int neu = open(fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(neu, 0);
  dup2(neu, 2);
  close(neu);
  const int status = beenden(Weg::sigterm);
  dup2(alt, 2);
  close(alt);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(haengt);
  const std::string ausgabe = lies(fehler);
  EXPECT_NE(ausgabe.find(meldung()), std::string::npos) << ausgabe;
  fs::remove(fehler);
  EXPECT_TRUE(fs::is_regular_file(datei));
  EXPECT_EQ(VerlaufAblage::laden().size(), 1u);
}

}  // namespace
