// The benchmark window in the real application on a virtual display: opened from the menu, the competitors
// found (none, or the stand-in simulators through the system's Python), a measurement in Kurz on the test
// case list to its result, the report's files and the mail to the maker, and the deletion of stored data.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/expander.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <sys/stat.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/switch.h>
#include <gtkmm/viewport.h>

#include "gui_testhilfe.h"
#include "tempo_gui_testhilfe.h"
#include "plattform/dateien.h"
#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/prozesse_testhilfe.h"
#include "plattform/umgebung_testhilfe.h"
#include "plattform/vorgaben.h"
#include "shell/loeschen.h"
#include "tempo/fenster/bahn_zeile.h"
#include "tempo/fenster/live_rennbahn.h"
#include "tempo/fenster/tempo_ansicht.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/tempo.h"

namespace {

namespace fs = std::filesystem;
using plattform::testhilfe::umgebung;

// No competitor to find, unless a test's bench puts the stand-ins on the search path.
struct TempoFensterTest : tempo_gui::Bank<gui::Hauptfenster> {
  void SetUp() override {
    tempo_gui::Bank<gui::Hauptfenster>::SetUp();
    Tempo::shared().setzeFaelle(fs::path(PH_TESTDATA) / "tempo" / "faelle.json");
  }
  void vorDemStart() override { ASSERT_TRUE(umgebung("PYTHONPATH", std::nullopt)); }
};

// The stand-in simulators of the test data found through PYTHONPATH, all behaving as `verhalten` says
// (PHASENHOF_ERSATZ_GEGNER); those that wait at a gate wait for files in `tor`.
struct MitErsatz : TempoFensterTest {
  virtual std::string verhalten() const = 0;
  void vorDemStart() override {
    fs::create_directories(tor);
    ASSERT_TRUE(umgebung("PYTHONPATH", (fs::path(PH_TESTDATA) / "tempo" / "gegner").string()));
    ASSERT_TRUE(umgebung("PHASENHOF_ERSATZ_GEGNER", verhalten()));
    ASSERT_TRUE(umgebung("PHASENHOF_ERSATZ_TOR", tor.string()));
  }
  const fs::path tor = heim / "tor";
};

// Slow stand-ins, and a mail program on the search path that logs what it was given into `mailLog`.
struct LangsamerErsatz : MitErsatz {
  std::string verhalten() const override { return "langsam"; }
  void vorDemStart() override {
    MitErsatz::vorDemStart();
    fs::create_directories(heim / "bin");
    // The log appears whole (written aside, then renamed), so the test waits for it and not for a time.
    std::ofstream(heim / "bin" / "xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                              << mailProtokoll.string() << ".teil && /bin/mv " << mailProtokoll.string()
                                              << ".teil " << mailProtokoll.string() << "\n";
    fs::permissions(heim / "bin" / "xdg-email", fs::perms::owner_all);
    ASSERT_TRUE(umgebung("PATH", (heim / "bin").string() + ":" + pfad));
  }
  const fs::path mailProtokoll = heim / "mail.log";
};

// The stand-ins are installed, but the temporary folder is another user's (root can give it away), or else
// one that other users may write into: the script has nowhere to run, so the search cannot look.
struct GeteilterTemporaererOrdner : MitErsatz {
  std::string verhalten() const override { return "langsam"; }
  void vorDemStart() override {
    MitErsatz::vorDemStart();
    ASSERT_EQ(::chmod(heim.c_str(), 0755), 0);
    fs::create_directory(geteilt);
    ASSERT_EQ(::chmod(geteilt.c_str(), 0777), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(geteilt.c_str(), plattform::testhilfe::kNiemand, plattform::testhilfe::kNiemand), 0);
      ursache = "der Ordner gehört einem anderen Benutzer";
    } else if (!plattform::testhilfe::fuerAndereErreichbar(heim)) {
      ursache.clear();  // other users cannot reach it: nothing to refuse
    }
    ASSERT_TRUE(umgebung("TMPDIR", geteilt.string()));
    // No folder of the user's own to give way to: "phasenhof" in the session's folder and in the cache folder
    // is a file.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      if (const char* ordner = std::getenv(name)) std::ofstream(fs::path(ordner) / "phasenhof") << "";
    }
  }
  const fs::path geteilt = heim / "geteilt";
  std::string ursache = "andere Benutzer dürfen in den Ordner schreiben";  // empty: not refused here
};

// Qiskit Aer reports "LAUF 1e300" for its first run and waits at its gate; the others measure as usual.
struct RiesenlaufErsatz : MitErsatz {
  std::string verhalten() const override { return "aer=riesenlauf"; }
};

// Stand-ins that measure each case until the test has looked (its file in the gate).
struct TorErsatz : MitErsatz {
  std::string verhalten() const override { return "tor"; }
};

// Qiskit Aer starts a process of its own ("ersatz-kind") and never ends by itself; everything the
// application starts carries the marker `marke` in its environment.
struct HaengenderErsatz : MitErsatz {
  std::string verhalten() const override { return "aer=mitkind"; }
  void vorDemStart() override {
    MitErsatz::vorDemStart();
    const size_t gleich = marke.find('=');
    ASSERT_TRUE(umgebung(marke.substr(0, gleich), marke.substr(gleich + 1)));
  }
  // The competitor script and what it started, among the processes with the marker (WebKit's helpers carry
  // it too, and end by WebKit's rules).
  std::string uebrig() const {
    std::vector<prozesse::Prozess> liste;
    for (const prozesse::Prozess& p : prozesse::mitMarke(marke))
      if (p.befehl.find("tempo_gegner.py") != std::string::npos || p.befehl.find(" ersatz-kind") != std::string::npos)
        liste.push_back(p);
    return prozesse::text(liste);
  }
  const std::string marke = prozesse::marke("tempo-geloescht");
};

// The button whose content holds a label of this text.
Gtk::Button* knopfMit(Gtk::Widget& wurzel, const std::string& text) {
  return dynamic_cast<Gtk::Button*>(gui::finde(wurzel, [&](Gtk::Widget& w) {
    return dynamic_cast<Gtk::Button*>(&w) && gui::texte(w) == text + "\n";
  }));
}

// Scrolls the window's view so that `ziel` is at its top.
void rollenZu(Gtk::Widget& ziel) {
  auto* ansicht = TempoFenster::ansicht();
  double x = 0, y = 0;
  if (ansicht && ansicht->get_child() && ziel.translate_coordinates(*ansicht->get_child(), 0, 0, x, y))
    ansicht->get_vadjustment()->set_value(y);
}

int anzahl(const std::string& text, const std::string& teil) {
  int n = 0;
  for (size_t i = text.find(teil); i != std::string::npos; i = text.find(teil, i + 1)) ++n;
  return n;
}

// Whether pip refuses to install into `python`, as Python itself says (an externally managed interpreter).
bool pipGesperrt(const std::string& python) {
  return fs::exists(python) &&
         std::system((python + " -c 'import os,sys,sysconfig; sys.exit(0 if os.path.exists(os.path.join("
                               "sysconfig.get_path(\"stdlib\"), \"EXTERNALLY-MANAGED\")) and sys.prefix == "
                               "sys.base_prefix else 1)'").c_str()) == 0;
}

// The person's python3 is a virtual environment's, first on the search path, where pip may install.
struct EigeneUmgebung : TempoFensterTest {
  void vorDemStart() override {
    TempoFensterTest::vorDemStart();
    if (!fs::exists("/usr/bin/python3")) return;
    ASSERT_EQ(std::system(("/usr/bin/python3 -m venv --without-pip " + (heim / "venv").string()).c_str()), 0);
    ASSERT_TRUE(umgebung("PATH", (heim / "venv" / "bin").string() + ":" + pfad));
  }
};

TEST_F(EigeneUmgebung, TheInstallLinesUsePipOfThePersonsEnvironment) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  const std::string texte = gui::texte(*w);
  EXPECT_EQ(anzahl(texte, ": nicht gefunden"), 5) << texte;
  EXPECT_EQ(anzahl(texte, "python3 -m pip install "), 5) << texte;
  EXPECT_EQ(anzahl(texte, "phasenhof-venv"), 0) << texte;
  EXPECT_NE(texte.find("Gefragt: " + (heim / "venv" / "bin" / "python3").string()), std::string::npos) << texte;
}

TEST_F(TempoFensterTest, OneWindowOfItsTitleAndSizeNothingFoundShowsThePipLines) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->get_title(), "Phasenhof Tempo-Messung");
  ASSERT_TRUE(gui::warteBis([&] { return w->get_width() > 0; }));
  EXPECT_EQ(w->get_width(), 980);
  EXPECT_EQ(w->get_height(), 760);
  const std::string texte = gui::texte(*w);
  EXPECT_EQ(anzahl(texte, ": nicht gefunden"), 5) << texte;
  // Which interpreters were asked, so that one installed elsewhere can be told from one missing.
  EXPECT_EQ(anzahl(texte, fs::exists("/usr/bin/python3") ? "Gefragt: " : "Kein Python gefunden"), 1) << texte;
  if (fs::exists("/usr/bin/python3")) {
    EXPECT_NE(texte.find("/usr/bin/python3"), std::string::npos) << texte;
  }
  // The install lines work for the python3 they name: where pip may not install into the system's, they make
  // an environment and say to choose it.
  const bool gesperrt = pipGesperrt("/usr/bin/python3");
  for (const char* paket : {"qiskit-aer", "qsimcirq", "pennylane", "pennylane-lightning-kokkos"}) {
    const std::string zeile = (gesperrt ? "python3 -m venv ~/phasenhof-venv && ~/phasenhof-venv/bin/pip install "
                                        : "python3 -m pip install ") + std::string(paket);
    EXPECT_NE(texte.find(zeile), std::string::npos) << zeile << "\n" << texte;
  }
  EXPECT_EQ(anzahl(texte, "python3 -m pip install"), gesperrt ? 0 : 5) << texte;
  EXPECT_EQ(anzahl(texte, "python3 ist hier /usr/bin/python3, von der Paketverwaltung verwaltet: pip lässt dort keine "
                          "Pakete zu. Lege dir mit einer der Zeilen oben eine eigene Umgebung an und wähle danach "
                          "„Umgebung wählen …“ mit dem Ordner ~/phasenhof-venv."),
            gesperrt ? 1 : 0)
      << texte;
  EXPECT_NE(texte.find("Kurz · bis 20 Qubits"), std::string::npos);
  EXPECT_NE(texte.find("Die App installiert nichts."), std::string::npos);
  gui::bildschirmfoto("tempo-leer");

  // A second opening adds no window and starts no search.
  const size_t fenster = app->get_windows().size();
  bool gesucht = false;
  auto v = Tempo::shared().signal_suchtPython_changed().connect([&] { gesucht = true; });
  app->activate_action("tempoOeffnen");
  gui::pumpen(500);
  EXPECT_EQ(app->get_windows().size(), fenster);
  EXPECT_EQ(TempoFenster::fenster(), w);
  EXPECT_FALSE(gesucht);
  v.disconnect();

  // Closed, it is hidden and kept, its size saved under its name.
  w->close();
  ASSERT_TRUE(gui::warteBis([&] { return !w->get_visible(); }));
  EXPECT_EQ(TempoFenster::fenster(), w);
  EXPECT_EQ(plattform::Vorgaben::global().text("fenster.PhasenhofTempo"), "980x760");
}

TEST_F(LangsamerErsatz, StandInsRaceInKurzToAReportWithTiles) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  Tempo& t = Tempo::shared();
  ASSERT_EQ(t.gefunden().size(), 5u);
  std::string texte = gui::texte(*w);
  EXPECT_EQ(anzahl(texte, ": nicht gefunden"), 0) << texte;
  EXPECT_NE(texte.find("Qiskit Aer 0.99.1+ersatz"), std::string::npos) << texte;
  // Two competitors race: the others are switched off the way a person does it.
  ASSERT_TRUE(tempo_gui::ausschalten(*w, {"qsim", "lightning", "kokkos"}));
  EXPECT_EQ(t.gewaehlt(), (std::set<std::string>{"aer", "lightning-einfach"}));

  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_NE(ansicht, nullptr);
  ASSERT_TRUE(gui::klickeAuf(ansicht->startKnopf()));
  ASSERT_TRUE(gui::warteBis([&] { return t.laeuft(); }));
  // A second start while running changes nothing.
  const int64_t gesamt = t.gesamt();
  t.starten();
  EXPECT_EQ(t.gesamt(), gesamt);
  EXPECT_EQ(gesamt, 3 * 2 + 4 * 3);
  // The race while a stand-in runs.
  ASSERT_TRUE(gui::warteBis([&] { return t.laufend() && t.laufend()->bahn == "aer" && t.laufend()->fertig >= 2; }, 120000));
  EXPECT_TRUE(gui::warteBis([&] {
    return gui::texte(*w).find("Kurz · bis 20 Qubits · Qiskit Aer, PennyLane Lightning, einfach") != std::string::npos;
  })) << gui::texte(*w);
  gui::bildschirmfoto("tempo-rennen");
  ASSERT_TRUE(gui::warteBis([&] { return !t.laeuft(); }, 200000));

  ASSERT_TRUE(t.bericht());
  EXPECT_TRUE(t.bericht()->vollstaendig);
  ASSERT_TRUE(gui::warteBis([&] {
    return ansicht->ergebnis() != nullptr && gui::texte(*w).find("Unser Kern ist bis zu ") != std::string::npos;
  })) << gui::texte(*w);
  texte = gui::texte(*w);
  EXPECT_NE(texte.find("Unser Kern ist bis zu "), std::string::npos) << texte;
  EXPECT_NE(texte.find("-mal so schnell wie Qiskit Aer."), std::string::npos) << texte;
  EXPECT_NE(texte.find("-mal so schnell wie Lightning."), std::string::npos) << texte;
  EXPECT_NE(texte.find("Rennen ansehen"), std::string::npos);
  rollenZu(*ansicht->ergebnis());
  gui::pumpen(1500);
  gui::bildschirmfoto("tempo-ergebnis");

  // The files: the mail program on PATH logs what it was given.
  Gtk::Button* mail = knopfMit(*w, "An die Phasenhof-Gruppe schicken");
  ASSERT_NE(mail, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*mail));
  ASSERT_TRUE(gui::warteBis([&] { return fs::exists(mailProtokoll); }));
  const std::string mailLog = *plattform::liesDatei(mailProtokoll, 1 << 20);
  EXPECT_NE(mailLog.find("Phasenhof Tempo-Messung: "), std::string::npos) << mailLog;
  EXPECT_NE(mailLog.find("Hallo Phasenhof-Gruppe,\n\nhier meine Tempo-Messung aus der App Phasenhof (Kurz, "), std::string::npos);
  EXPECT_NE(mailLog.find("kontakt@phasenhof.example"), std::string::npos);
  std::vector<std::string> dateien;
  for (const std::string& e : plattform::eintraege(heim / "PhasenhofTempo")) dateien.push_back(e);
  ASSERT_EQ(dateien.size(), 2u);
  // The machine names itself also without DMI (this one, a container or a virtual machine).
  EXPECT_EQ(mailLog.find("(Kurz, )"), std::string::npos) << mailLog;
  EXPECT_FALSE(t.bericht()->mac.at("modell").empty());
  for (const std::string& d : dateien) {
    EXPECT_EQ(d.rfind("Phasenhof-Tempo-", 0), 0u) << d;
    EXPECT_EQ(d.find("-."), std::string::npos) << d;
    EXPECT_NE(mailLog.find((heim / "PhasenhofTempo" / d).string()), std::string::npos) << d;
  }
  // The menu's deletion: the result view goes at once, the found competitors stay.
  loeschen::gespeichertes();
  ASSERT_TRUE(gui::warteBis([&] { return ansicht->ergebnis() == nullptr; }));
  EXPECT_FALSE(t.bericht());
  EXPECT_EQ(t.gefunden().size(), 5u);
  EXPECT_FALSE(fs::exists(plattform::datenOrdner() / "Tempo" / "letzter.json"));
}

// "Gespeicherte Angaben löschen …" from the main window's menu while the stand-in Qiskit Aer measures the
// first case (a script that would run to its time limit, with a process it started): once "Gelöscht" shows,
// the window shows the measurement as dropped, without its case, times or progress, and the script is
// stopped with what it started. Nothing of the measurement is shown or stored as the last report.
TEST_F(HaengenderErsatz, AMeasurementUnderWayWhenTheDataAreDeletedIsDroppedAtOnce) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  Tempo& t = Tempo::shared();
  ASSERT_EQ(t.gefunden().size(), 5u);
  ASSERT_TRUE(tempo_gui::ausschalten(*w, {"qsim", "lightning", "lightning-einfach", "kokkos"}));
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_TRUE(gui::klickeAuf(ansicht->startKnopf()));
  ASSERT_TRUE(prozesse::warteAuf(marke, " ersatz-kind", std::chrono::minutes(2))) << "the stand-in did not start";
  ASSERT_TRUE(gui::warteBis([&] { return gui::texte(*w).find("Qiskit Aer") != std::string::npos && t.laufend(); }))
      << gui::texte(*w);
  ASSERT_NE(uebrig(), "");
  gui::bildschirmfoto("tempo-vor-dem-loeschen");

  // The main window over the benchmark window, as a click on it brings it.
  GdkSurface* haupt = gtk_native_get_surface(GTK_NATIVE(steuerung->fenster()->gobj()));
  ASSERT_EQ(gui::ausfuehren("xdotool windowraise " + std::to_string(gdk_x11_surface_get_xid(haupt))), 0);
  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr) << "no alert after the deletion";
  EXPECT_EQ(alarm->property_text().get_value().raw(), "Gelöscht");
  // Dropped by the time the alert shows, whatever the script does.
  EXPECT_FALSE(t.laeuft());
  EXPECT_FALSE(t.laufend());
  EXPECT_FALSE(t.bericht());
  const std::string fallen =
      "Abgebrochen. Die Messung lief, als die gemerkten Angaben gelöscht wurden; ihr Ergebnis ist verworfen.";
  EXPECT_EQ(t.meldung(), fallen);
  gui::klicken(gui::knopf(*alarm, "OK"));
  GdkSurface* tempo = gtk_native_get_surface(GTK_NATIVE(w->gobj()));
  ASSERT_EQ(gui::ausfuehren("xdotool windowraise " + std::to_string(gdk_x11_surface_get_xid(tempo))), 0);
  ASSERT_TRUE(gui::warteBis([&] { return gui::sichtbareTexte(*w).find(fallen) != std::string::npos; }))
      << gui::sichtbareTexte(*w);
  const std::string texte = gui::sichtbareTexte(*w);
  EXPECT_EQ(ansicht->rennbahn(), nullptr);
  EXPECT_EQ(ansicht->ergebnis(), nullptr);
  for (const char* nicht : {"Klein 4", "Lauf ", "Kurz · bis 20 Qubits · Qiskit Aer", "Abbrechen"})
    EXPECT_EQ(texte.find(nicht), std::string::npos) << nicht << "\n" << texte;
  EXPECT_TRUE(ansicht->startKnopf().get_visible());
  // The script and its process go at once, not at the script's time limit.
  EXPECT_TRUE(gui::warteBis([&] { return uebrig().empty(); }, 60000)) << uebrig();
  EXPECT_FALSE(fs::exists(plattform::datenOrdner() / "Tempo" / "letzter.json"));
  gui::pumpen(500);
  gui::bildschirmfoto("tempo-geloescht-waehrend-messung");
}

// A stand-in whose first run reports "LAUF 1e300" and whose result is 5e-324 s: the live lane keeps its
// own clock's time and the window its width, and the report's tile says in words that nothing could be
// compared.
TEST_F(RiesenlaufErsatz, AHugeRunTimeKeepsTheWindowAndNoComparisonIsSaidInWords) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  Tempo& t = Tempo::shared();
  ASSERT_EQ(t.gefunden().size(), 5u);
  ASSERT_TRUE(tempo_gui::ausschalten(*w, {"qsim", "lightning", "lightning-einfach", "kokkos"}));
  ASSERT_EQ(t.gewaehlt(), std::set<std::string>{"aer"});
  // Every state of the live lane the run goes through, and the widest the window became.
  std::vector<LaufendeBahn> stand;
  int breitest = 0;
  auto v = t.signal_laufend_changed().connect([&] {
    if (t.laufend()) stand.push_back(*t.laufend());
    breitest = std::max(breitest, w->get_width());
  });
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_TRUE(gui::klickeAuf(ansicht->startKnopf()));

  // The stand-in waits at its gate once it has written "LAUF 1e300"; the lane shows its clock meanwhile.
  ASSERT_TRUE(gui::warteBis([&] { return fs::exists(tor / "Klein 4.wartet"); }, 120000));
  auto bahnText = [&] {
    Gtk::Widget* block = ansicht->rennbahn() ? ansicht->rennbahn()->block("Klein 4") : nullptr;
    auto* zeile = block ? dynamic_cast<BahnZeileAnsicht*>(gui::finde(*block, [](Gtk::Widget& x) {
      auto* z = dynamic_cast<BahnZeileAnsicht*>(&x);
      return z && z->zeile().key == "aer";
    }))
                        : nullptr;
    return zeile ? zeile->zeile().text : std::string();
  };
  ASSERT_TRUE(gui::warteBis([&] { return bahnText().rfind("Lauf 1/6 · 1,", 0) == 0; })) << bahnText();
  gui::pumpen(300);
  EXPECT_EQ(w->get_width(), 980);
  gui::bildschirmfoto("tempo-rennen-riesenlauf");
  for (const char* fall : {"Klein 4", "Klein 5", "Klein 6"}) std::ofstream(tor / fall) << "gesehen";
  ASSERT_TRUE(gui::warteBis([&] { return !t.laeuft(); }, 200000));
  v.disconnect();
  for (const LaufendeBahn& l : stand) {
    EXPECT_TRUE(!l.letzter || Zeit::moeglich(*l.letzter)) << l.bahn << " " << *l.letzter;
    if (l.bahn == "aer") {
      EXPECT_EQ(l.fertig, 0);
    }
  }
  EXPECT_LE(breitest, 980);

  ASSERT_TRUE(gui::warteBis([&] { return ansicht->ergebnis() != nullptr; }));
  auto* alle = dynamic_cast<Gtk::Expander*>(gui::finde(*ansicht->ergebnis(), [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::Expander*>(&x) != nullptr;
  }));
  ASSERT_NE(alle, nullptr);
  alle->set_expanded(true);
  const std::string texte = gui::texte(*ansicht->ergebnis());
  EXPECT_NE(texte.find("Qiskit Aer 0.99.1+ersatz · doppelte Genauigkeit\nKein Vergleich mit Qiskit Aer möglich.\n"
                       "Für keine Schaltung gibt es von beiden eine Zeit.\n"),
            std::string::npos) << texte;
  EXPECT_EQ(anzahl(texte, " · Qiskit Aer lief nicht durch"), 3) << texte;
  for (const char* nie : {"-mal", "0,00 ms", "von 0 Schaltungen"}) EXPECT_EQ(texte.find(nie), std::string::npos) << nie;
  // The tiles at the top of the view.
  Gtk::Widget* kacheln =
      gui::finde(*ansicht->ergebnis(), [](Gtk::Widget& x) { return dynamic_cast<Gtk::FlowBox*>(&x) != nullptr; });
  ASSERT_NE(kacheln, nullptr);
  // Once the view has laid out the result (until then the adjustment holds the value at 0).
  ASSERT_TRUE(gui::warteBis([&] {
    rollenZu(*kacheln);
    return ansicht->get_vadjustment()->get_value() > 0;
  }));
  gui::pumpen(1500);
  EXPECT_EQ(w->get_width(), 980);
  gui::bildschirmfoto("tempo-ergebnis-kein-vergleich");
}

// Ten cases against one stand-in that measures each case until the test has looked (its gate file): the
// race grows below the window's edge, and the view follows the case being measured.
TEST_F(TorErsatz, TheRaceScrollsToTheCaseBeingMeasured) {
  Tempo::shared().setzeFaelle(fs::path(PH_TESTDATA) / "tempo" / "faelle-lang.json");
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  Tempo& t = Tempo::shared();
  ASSERT_EQ(t.gefunden().size(), 5u);
  ASSERT_TRUE(tempo_gui::ausschalten(*w, {"qsim", "lightning", "lightning-einfach", "kokkos"}));
  ASSERT_EQ(t.gewaehlt(), std::set<std::string>{"aer"});
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_TRUE(gui::klickeAuf(ansicht->startKnopf()));

  // Where a case's block lies in the scrolled content; nothing while it is not shown.
  auto lage = [&](const std::string& fall) -> std::optional<std::pair<double, double>> {
    Gtk::Widget* block = ansicht->rennbahn() ? ansicht->rennbahn()->block(fall) : nullptr;
    // The view wraps its content in a viewport: the content's coordinates do not move with the scroll.
    auto* rahmen = dynamic_cast<Gtk::Viewport*>(ansicht->get_child());
    double x = 0, y = 0;
    if (!block || !rahmen || !rahmen->get_child() || !block->get_mapped() ||
        !block->translate_coordinates(*rahmen->get_child(), 0, 0, x, y))
      return std::nullopt;
    return std::pair{y, y + block->get_height()};
  };
  auto imBlick = [&](const std::string& fall) {
    const auto l = lage(fall);
    const auto adj = ansicht->get_vadjustment();
    return l && l->first >= adj->get_value() - 1 && l->second <= adj->get_value() + adj->get_page_size() + 1;
  };
  // The stand-in measures case after case; each one it reaches comes into view while it is measured. The
  // blocks of ten cases reach below the window's edge, so the later ones are only seen if the view follows.
  for (int i = 1; i <= 10; ++i) {
    const std::string fall = "Reihe " + std::to_string(i);
    auto dran = [&] { return t.laufend() && t.laufend()->bahn == "aer" && t.laufend()->fall == fall; };
    ASSERT_TRUE(gui::warteBis(dran, 120000)) << fall;
    EXPECT_TRUE(gui::warteBis([&] { return imBlick(fall); })) << fall;
    EXPECT_TRUE(dran()) << fall;
    std::ofstream(tor / fall) << "gesehen";
  }
  EXPECT_GT(ansicht->get_vadjustment()->get_value(), 0);
  gui::bildschirmfoto("tempo-rennen-gerollt");
  t.abbrechen();
  ASSERT_TRUE(gui::warteBis([&] { return !t.laeuft(); }, 60000));
}

// Where the search could not look, the window says so and why where the competitors stand, the whole cause
// readable in the window's width, and neither calls an installed competitor missing nor tells how to install
// it. A measurement then times the library alone and says why; the report's files are not put into the
// refused folder, nor is a folder made there for them.
TEST_F(GeteilterTemporaererOrdner, ASearchThatCouldNotLookSaysWhyInPlaceOfTheCompetitors) {
  if (ursache.empty()) GTEST_SKIP() << "not root, and other users cannot reach " << heim;
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  Tempo& t = Tempo::shared();
  const std::string grund = "Im temporären Ordner „" + geteilt.string() + "“ lässt sich kein Arbeitsordner anlegen (" +
                            ursache + "). " + plattform::kAndererTemporaerOrdner;
  std::string texte = gui::texte(*w);
  EXPECT_EQ(anzahl(texte, ": nicht gefunden"), 0) << texte;
  EXPECT_EQ(anzahl(texte, "python3 -m pip install"), 0) << texte;
  EXPECT_EQ(anzahl(texte, "Gefragt: "), 0) << texte;
  const std::string gesagt = "Nach anderen Simulatoren ließ sich nicht suchen; ob welche installiert sind, ist nicht "
                             "bekannt. " + grund;
  EXPECT_EQ(anzahl(texte, gesagt), 1) << texte;
  // Inside the competitors' box, broken into lines within the window's width rather than cut.
  auto* zeile = dynamic_cast<Gtk::Label*>(gui::finde(*w, [&](Gtk::Widget& x) {
    auto* l = dynamic_cast<Gtk::Label*>(&x);
    return l && l->get_text().raw() == gesagt;
  }));
  ASSERT_NE(zeile, nullptr);
  auto* rahmen = dynamic_cast<Gtk::Frame*>(gui::finde(*w, [](Gtk::Widget& x) {
    auto* f = dynamic_cast<Gtk::Frame*>(&x);
    return f && f->get_label().raw() == "Andere Simulatoren auf diesem Rechner";
  }));
  ASSERT_NE(rahmen, nullptr);
  EXPECT_TRUE(zeile->is_ancestor(*rahmen));
  double x = 0, y = 0;
  ASSERT_TRUE(zeile->translate_coordinates(*w, 0, 0, x, y));
  EXPECT_LE(x + zeile->get_width(), w->get_width()) << "the cause runs past the window's edge";
  EXPECT_EQ(zeile->get_layout()->get_unknown_glyphs_count(), 0);
  EXPECT_FALSE(zeile->get_layout()->is_ellipsized());
  EXPECT_EQ(zeile->get_layout()->get_text().raw(), gesagt);
  EXPECT_GT(zeile->get_layout()->get_line_count(), 1) << "the cause is not broken into lines";
  gui::bildschirmfoto("tempo-nicht-gesucht");

  // The library alone, and why: the message read whole from its first showing, in lines within the window's
  // width, also once the window is wider.
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_TRUE(gui::klickeAuf(ansicht->startKnopf()));
  const std::string nurKern = "Gemessen wird nur der Kern: nach anderen Simulatoren ließ sich nicht suchen. " + grund;
  const auto ganzZuLesen = [&](const std::string& wann) {
    SCOPED_TRACE(wann);
    auto* meldung = dynamic_cast<Gtk::Label*>(gui::finde(*w, [&](Gtk::Widget& x) {
      auto* l = dynamic_cast<Gtk::Label*>(&x);
      return l && l->get_text().raw() == nurKern;
    }));
    ASSERT_NE(meldung, nullptr) << gui::texte(*w);
    ASSERT_TRUE(gui::warteBis([&] { return meldung->get_mapped() && meldung->get_width() > 0; }));
    gui::pumpen(300);
    double x = 0, y = 0;
    ASSERT_TRUE(meldung->translate_coordinates(*w, 0, 0, x, y));
    EXPECT_LE(x + meldung->get_width(), w->get_width()) << "the message runs past the window's edge";
    int breite = 0, hoehe = 0;
    meldung->get_layout()->get_pixel_size(breite, hoehe);
    EXPECT_LE(breite, meldung->get_width()) << "the message is cut";
    EXPECT_FALSE(meldung->get_layout()->is_ellipsized());
    EXPECT_GT(meldung->get_layout()->get_line_count(), 1) << "the message is not broken into lines";
  };
  ASSERT_TRUE(gui::warteBis([&] { return gui::texte(*w).find(nurKern) != std::string::npos; })) << gui::texte(*w);
  ganzZuLesen("first shown");
  gui::bildschirmfoto("tempo-nur-kern-meldung");
  ASSERT_TRUE(gui::warteBis([&] { return !t.laeuft() && t.bericht(); }, 200000));
  EXPECT_TRUE(t.bericht()->gegner.empty());
  ganzZuLesen("after the run");
  w->set_default_size(1300, 760);
  ASSERT_TRUE(gui::warteBis([&] { return w->get_width() == 1300; }));
  ganzZuLesen("in a wider window");
  gui::bildschirmfoto("tempo-nur-kern-breiter");
  w->set_default_size(980, 760);
  ASSERT_TRUE(gui::warteBis([&] { return w->get_width() == 980; }));

  // The mail: refused before anything is made in the refused folder.
  ASSERT_TRUE(gui::warteBis([&] { return ansicht->ergebnis() != nullptr; }));
  Gtk::Button* mail = knopfMit(*w, "An die Phasenhof-Gruppe schicken");
  ASSERT_NE(mail, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*mail));
  const std::string nichtGeschrieben = "Der Bericht ließ sich nicht schreiben: „" + geteilt.string() + "“ (" +
                                       ursache + "). " + plattform::kAndererTemporaerOrdner;
  EXPECT_TRUE(gui::warteBis([&] { return t.meldung() == nichtGeschrieben; })) << t.meldung().value_or("");
  EXPECT_FALSE(fs::exists(geteilt / "PhasenhofTempo"));
  ansicht->get_vadjustment()->set_value(0);
  gui::pumpen(1500);
  gui::bildschirmfoto("tempo-nur-kern");
}

// A report that cannot be stored (here a file in the place of the storage folder, so no path leads in,
// whoever runs the test) is shown all the same, and the window says where it was not stored and why.
TEST_F(TempoFensterTest, AReportThatIsNotStoredIsSaidInTheWindow) {
  const fs::path ordner = plattform::datenOrdner() / "Tempo";
  fs::remove_all(ordner);
  fs::create_directories(ordner.parent_path());
  std::ofstream(ordner) << "kein Ordner";
  ASSERT_TRUE(fs::is_regular_file(ordner));
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  Tempo& t = Tempo::shared();
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_FALSE(t.bericht());  // nothing stored could be loaded
  ASSERT_TRUE(gui::klickeAuf(ansicht->startKnopf()));
  // Without competitors the run may end before a first look at it: its report shows that it ran.
  ASSERT_TRUE(gui::warteBis([&] { return !t.laeuft() && t.bericht(); }, 200000));
  const std::string meldung = "Der Bericht ließ sich nicht speichern: " + (ordner / "letzter.json").string() +
                              " (ein Teil des Pfads ist kein Ordner).";
  EXPECT_TRUE(gui::warteBis([&] { return gui::texte(*w).find(meldung) != std::string::npos; })) << gui::texte(*w);
  ASSERT_TRUE(gui::warteBis([&] { return ansicht->ergebnis() != nullptr; }));
  ansicht->get_vadjustment()->set_value(0);
  gui::pumpen(1500);
  gui::bildschirmfoto("tempo-nicht-gespeichert");
  fs::remove(ordner);
}

}  // namespace
