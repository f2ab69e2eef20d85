// What the person deleted stays deleted whichever way the application ends: its menu's "Phasenhof beenden",
// SIGTERM, SIGINT or SIGHUP through the main loop, or its last window closed. The Pro window's working copy
// after "Gespeicherte Angaben löschen …" → "Gelöscht", whether the window was open or never shown, and
// whatever the person undoes or redoes in the editor then; a run deleted in the Pro window ("Lauf gelöscht")
// while it could still be undone, whose file goes at once. A run whose file cannot be removed stays in the
// list, and the message under the Pro window's toolbar says so at once. Each case reads the settings file
// and the history folder afterwards, and what a next start finds there. Screenshots land in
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
#include <gtkmm/entry.h>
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
    EXPECT_TRUE(gui::tastatur(*steuerung->fenster(), "key --clearmodifiers ctrl+2"));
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

  // The person clicks the run and presses Delete, with longer to undo than the test takes to end the
  // application; answers once the model has handled the key (the history changed, or the message came).
  void entfDruecken(ProfiAnsicht& ansicht) {
    Profi& m = Profi::shared();
    m.setzeWiderrufFrist(600);
    Gtk::ListBox& liste = ansicht.verlauf().liste();
    ASSERT_EQ(m.verlauf().size(), 1u);
    ASSERT_TRUE(gui::klickeAuf(*liste.get_row_at_index(0)));
    ASSERT_TRUE(gui::warteBis([&] { return liste.get_row_at_index(0)->is_focus() && m.auswahl(); }));
    ASSERT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers Delete"));
    ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().empty() || m.meldung(); }));
  }

  // Delete as above: the list is empty and offers to undo; the file is gone already.
  void laufLoeschen(ProfiAnsicht& ansicht) {
    entfDruecken(ansicht);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ansicht.verlauf().widerrufText().get_text(), "Lauf gelöscht");
    EXPECT_TRUE(gui::warteBis([&] {
      return gui::sichtbareTexte(ansicht.verlauf()).find("Noch keine Läufe") != std::string::npos &&
             gui::sichtbareTexte(ansicht.verlauf()).find("Rückgängig") != std::string::npos;
    }));
    EXPECT_FALSE(fs::exists(datei));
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
  EXPECT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers ctrl+End Return type --delay 20 'h q[1];'"));
  ASSERT_TRUE(gui::warteBis([&] { return Profi::shared().text().ends_with("\nh q[1];"); })) << Profi::shared().text();
  const std::string getippt = Profi::shared().text();

  EXPECT_EQ(beenden(Weg::menue), 0);
  EXPECT_FALSE(haengt);
  plattform::Vorgaben naechste(plattform::Vorgaben::global().datei());
  EXPECT_EQ(naechste.text("profiEntwurfText"), getippt);
  EXPECT_EQ(lies(naechste.datei()).find("GEHEIM"), std::string::npos);
}

// Undo and redo after "Gelöscht" bring nothing deleted back, in the editor or the title: the person's text
// before the deletion (the start's and what was typed, undone or not) is no step to undo or redo any more.
// Each round of keys ends with a marker typed, so the test reads the editor once the keys before it are
// handled; what is stored then is the first example with the markers.
TEST_F(Ende, RueckgaengigUndWiederholenHolenNichtsGeloeschtesZurueck) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  Profi& m = Profi::shared();
  CodeEditor& editor = ansicht->editor().editor();
  Gtk::Window& profi = *ProfiFenster::fenster();
  // Typed before the deletion, then partly undone: there is text on both stacks.
  ASSERT_TRUE(gui::klickeAuf(editor));
  ASSERT_TRUE(gui::tastatur(profi, "key --clearmodifiers ctrl+End Return type --delay 20 'NOCH GEHEIMER'"));
  ASSERT_TRUE(gui::warteBis([&] { return m.text().ends_with("\nNOCH GEHEIMER"); })) << m.text();
  ASSERT_TRUE(gui::tastatur(profi, "key --clearmodifiers ctrl+z"));
  ASSERT_TRUE(gui::warteBis([&] { return !m.text().ends_with("\nNOCH GEHEIMER"); })) << m.text();

  ASSERT_TRUE(hauptfensterNachVorne());
  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  ASSERT_EQ(alarm->property_text().get_value().raw(), "Gelöscht");
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*alarm, "OK")));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog("Gelöscht") == nullptr; }));
  const Beispiel& erstes = Beispiele::liste().front();
  ASSERT_TRUE(gui::warteBis([&] { return editor.text() == erstes.text; }));

  GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(profi.gobj()));
  ASSERT_EQ(gui::ausfuehren("xdotool windowraise " + std::to_string(gdk_x11_surface_get_xid(flaeche))), 0);
  ASSERT_TRUE(gui::fokus(profi));
  ASSERT_TRUE(gui::klickeAuf(editor));
  // The editor's text once `marke` typed after `tasten` arrived, with the marker taken out again.
  const auto nach = [&](const std::string& tasten, const std::string& marke) -> std::optional<std::string> {
    if (!gui::tastatur(profi, "key --clearmodifiers " + tasten + " ctrl+End type --delay 20 '" + marke + "'"))
      return std::nullopt;
    if (!gui::warteBis([&] { return editor.text().find(marke) != std::string::npos && m.text() == editor.text(); }))
      return std::nullopt;
    std::string text = editor.text();
    text.erase(text.find(marke), marke.size());
    return text;
  };
  const std::optional<std::string> nachWiederholen =
      nach("ctrl+shift+z ctrl+shift+z ctrl+shift+z ctrl+shift+z", "zq1");
  ASSERT_TRUE(nachWiederholen);
  EXPECT_EQ(*nachWiederholen, erstes.text);
  // Undo takes the marker away, and nothing before it: the deleted text is no step back.
  const std::optional<std::string> nachRueckgaengig = nach("ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z", "zq2");
  ASSERT_TRUE(nachRueckgaengig);
  EXPECT_EQ(*nachRueckgaengig, erstes.text);
  EXPECT_EQ(nachRueckgaengig->find("GEHEIM"), std::string::npos);
  // Redo after that brings back only the first marker, which the person typed after the deletion.
  const std::optional<std::string> nachBeidem =
      nach("ctrl+shift+z ctrl+shift+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+shift+z ctrl+shift+z", "zq3");
  ASSERT_TRUE(nachBeidem);
  EXPECT_EQ(nachBeidem->find("GEHEIM"), std::string::npos) << *nachBeidem;
  EXPECT_EQ(m.titel(), erstes.titel);
  // The title: undo there brings back no deleted title either.
  Gtk::Entry& titel = ansicht->editor().titel();
  ASSERT_TRUE(gui::klickeAuf(titel));
  ASSERT_TRUE(gui::tastatur(profi, "key --clearmodifiers ctrl+z ctrl+z ctrl+shift+z End type --delay 20 'zq4'"));
  ASSERT_TRUE(gui::warteBis([&] { return m.titel().ends_with("zq4"); })) << m.titel();
  EXPECT_EQ(m.titel(), erstes.titel + "zq4");

  // Two seconds after the last change the working copy is stored: the person's edits after the deletion,
  // nothing from before.
  const fs::path vorgaben = plattform::Vorgaben::global().datei();
  ASSERT_TRUE(gui::warteBis([&] {
    plattform::Vorgaben gelesen(vorgaben);
    return gelesen.text("profiEntwurfText") == m.text() && gelesen.text("profiEntwurfTitel") == m.titel();
  }));
  const std::string gespeichert = lies(vorgaben);
  EXPECT_EQ(gespeichert.find("GEHEIM"), std::string::npos) << gespeichert;
  EXPECT_EQ(m.text().find("GEHEIM"), std::string::npos) << m.text();
  gui::bildschirmfoto("geloescht-bleibt-rueckgaengig");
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

struct NichtLoeschbar : Ende, public ::testing::WithParamInterface<Weg> {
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

// Delete tells at once, under the Pro window's toolbar, which file stays and why; the run stays in the list
// and nothing offers to undo. Closing the Pro window and ending the application then say nothing more, and
// the next start lists the run, as its file is there.
TEST_P(NichtLoeschbar, DieMeldungKommtSofortUndDerLaufBleibt) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  entfDruecken(*ansicht);
  Profi& m = Profi::shared();
  EXPECT_EQ(m.meldung(), meldung());
  EXPECT_TRUE(gui::warteBis([&] { return ansicht->editor().banner().get_mapped(); }));
  EXPECT_EQ(ansicht->editor().banner().text().get_text().raw(), meldung());
  EXPECT_EQ(m.verlauf().size(), 1u);
  EXPECT_TRUE(m.vorgemerkt().empty());
  EXPECT_FALSE(ansicht->verlauf().widerruf().get_reveal_child());
  gui::pumpen(300);
  gui::bildschirmfoto("geloescht-bleibt-nicht-loeschbar-" + name(GetParam()));

  bool alarm = false;
  EXPECT_EQ(beenden(GetParam(), [&] {
              for (Gtk::Window* w : gui::fenster())
                alarm = alarm || (dynamic_cast<Gtk::MessageDialog*>(w) && w->get_visible());
              return false;
            }),
            0);
  EXPECT_FALSE(alarm);
  EXPECT_FALSE(haengt);
  EXPECT_TRUE(fs::is_regular_file(datei));
  EXPECT_EQ(VerlaufAblage::laden().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Wege, NichtLoeschbar, ::testing::Values(Weg::menue, Weg::sigterm, Weg::letztesFenster),
                         [](const auto& info) { return name(info.param); });

}  // namespace
