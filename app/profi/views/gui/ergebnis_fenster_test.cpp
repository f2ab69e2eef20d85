// The results pane in a real window on a virtual display, over a Pro model of its own (temporary XDG
// folders from unter_xvfb.sh) and the real calculator: pages chosen by clicking their buttons, the table
// sorted by clicking its headers, text typed into the product field, exports through the model's panel
// seam, screenshots into gui-bilder/. The locale is German, as a user's would be.
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/togglebutton.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "plattform/ordner.h"
#include "plattform/vorgaben.h"
#include "profi/profi.h"
#include "profi/profi_fehler.h"
#include "profi/verlauf_ablage.h"
#include "profi/views/ergebnis_bereich.h"
#include "profi/views/gui/ansicht_testhilfe.h"
#include "profi/views/seite_haeufig.h"
#include "profi/views/seite_vergleich.h"
#include "profi/ausgabe.h"

// Last: Xlib's macros clash with glibmm's names.
#include <gdk/x11/gdkx.h>

namespace profi::ansicht {
namespace {

// Before GTK reads the locale.
const bool kDeutsch = [] { return setenv("LC_ALL", "de_DE.UTF-8", 1) == 0; }();

const char* kBell =
    "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> c;\n";

// Every widget below `wurzel` (itself included) that is a T, in tree order.
template <typename T>
void sammle(Gtk::Widget& wurzel, std::vector<T*>& aus) {
  if (auto* t = dynamic_cast<T*>(&wurzel)) aus.push_back(t);
  for (Gtk::Widget* kind = wurzel.get_first_child(); kind; kind = kind->get_next_sibling()) sammle(*kind, aus);
}
template <typename T>
std::vector<T*> alle(Gtk::Widget& wurzel) {
  std::vector<T*> aus;
  sammle(wurzel, aus);
  return aus;
}

// Whether the widget and all its parents are visible.
bool sichtbar(Gtk::Widget& w) { return w.is_drawable(); }

// The first drawable label below `wurzel` with exactly this text.
Gtk::Label* label(Gtk::Widget& wurzel, const std::string& text) {
  for (Gtk::Label* l : alle<Gtk::Label>(wurzel)) {
    if (l->get_text().raw() == text && sichtbar(*l)) return l;
  }
  return nullptr;
}

// The texts of all drawable labels below `wurzel`, one per line.
std::string texte(Gtk::Widget& wurzel) {
  std::string aus;
  for (Gtk::Label* l : alle<Gtk::Label>(wurzel)) {
    if (sichtbar(*l)) aus += l->get_text() + "\n";
  }
  return aus;
}

// The first drawable button below `wurzel` whose label (or the label inside it) reads `text`.
template <typename T = Gtk::Button>
T* knopf(Gtk::Widget& wurzel, const std::string& text) {
  for (T* b : alle<T>(wurzel)) {
    if (!sichtbar(*b)) continue;
    if (b->get_label().raw() == text || label(*b, text)) return b;
  }
  return nullptr;
}

// The drawable text fields below `wurzel`.
std::vector<Gtk::Entry*> felderIn(Gtk::Widget& wurzel) {
  std::vector<Gtk::Entry*> aus;
  for (Gtk::Entry* e : alle<Gtk::Entry>(wurzel)) {
    if (sichtbar(*e)) aus.push_back(e);
  }
  return aus;
}

std::string lies(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ErgebnisFenster : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kDeutsch);
    app_ = ansicht_test::anwendung();
    ordner_ = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "ergebnis";
    std::filesystem::create_directories(ordner_);
    vorgaben_ = std::make_unique<plattform::Vorgaben>(ordner_ / "vorgaben.ini");
    neuesModell(ProfiDienste::echt());
  }

  // A model of its own (a new start on the same folders) with its pane in a new window.
  void neuesModell(ProfiDienste dienste) {
    fenster_.reset();
    bereich_.reset();
    m_ = std::make_unique<Profi>(*vorgaben_, std::move(dienste));
    m_->setzeBlatt([this](const Dateiwahl& wahl, std::function<void(const std::filesystem::path&)> gewaehlt) {
      vorschlaege_.push_back(wahl.vorschlag);
      if (ziel_) gewaehlt(*ziel_);
    });
    bereich_ = std::make_unique<ErgebnisBereich>(*m_);
    fenster_ = std::make_unique<Gtk::Window>();
    fenster_->set_title("Ergebnisse");
    fenster_->set_default_size(1000, 900);
    fenster_->set_child(*bereich_);
    fenster_->present();
    ASSERT_TRUE(ansicht_test::warteBis([&] { return bereich_->get_width() > 0; }));
    ansicht_test::pumpen(200);
  }

  // Runs a program as the editor's next run and waits until it is the selected run.
  const Lauf& rechne(const std::string& text, const std::string& titel, Einstellungen e = {},
                     ProgrammFormat format = ProgrammFormat::qasm) {
    const size_t vorher = m_->verlauf().size();
    m_->setzen(text, format, titel, std::nullopt);
    m_->setzeEinstellungen(e);
    m_->rechnen();
    EXPECT_TRUE(ansicht_test::warteBis([&] { return !m_->laeuft() && m_->verlauf().size() > vorher; }, 60000));
    ansicht_test::pumpen(100);
    return *m_->gewaehlt();
  }

  // Clicks the middle of a widget with the pointer, as a person does, once it can be clicked there
  // (klickbar); then lets the click settle, so that a next click on the same place is no double click.
  void klicke(Gtk::Widget& w) {
    ASSERT_TRUE(ansicht_test::klickeAuf(w));
    ansicht_test::pumpen(400);
  }

  // Waits until the frequency table shows these answers in this order (a header click is handled when the
  // X server has passed it on, later on a busy machine).
  ::testing::AssertionResult zeilenSind(HaeufigkeitsAnsicht& seite, const std::vector<std::string>& erwartet) {
    if (ansicht_test::warteBis([&] { return seite.tabellenAntworten() == erwartet; })) {
      return ::testing::AssertionSuccess();
    }
    std::string gezeigt;
    for (const std::string& a : seite.tabellenAntworten()) gezeigt += a + " ";
    return ::testing::AssertionFailure() << "the table shows " << gezeigt;
  }

  // Waits until a popover below the widget (a menu, a drop-down's list) is open.
  bool offen(Gtk::Widget& w) {
    return ansicht_test::warteBis(
        [&] {
          for (Gtk::Popover* p : alle<Gtk::Popover>(w)) {
            if (p->get_mapped()) return true;
          }
          return false;
        },
        45000);
  }

  // Keys to the focused widget of the window.
  void tasten(const std::string& eingabe) {
    ASSERT_TRUE(ansicht_test::tastatur(*fenster_, eingabe));
    ansicht_test::pumpen(250);
  }

  // Clicks a page's button until it is the chosen one: on a busy machine a click can go unheard (the
  // buttons form a group, so a second click on the chosen one changes nothing).
  void seite(const std::string& titel) {
    Gtk::ToggleButton* k = knopf<Gtk::ToggleButton>(*bereich_, titel);
    ASSERT_NE(k, nullptr) << titel;
    for (int versuch = 0; versuch < 4 && !k->get_active(); ++versuch) {
      klicke(*k);
      ansicht_test::warteBis([&] { return k->get_active(); }, 10000);
    }
    ASSERT_TRUE(ansicht_test::warteBis([&] { return k->get_active(); }, 45000)) << titel;
  }

  void foto(const std::string& name) {
    ansicht_test::pumpen(300);
    ansicht_test::bildschirmfoto("ergebnis_" + name);
  }

  Glib::RefPtr<Gtk::Application> app_;
  std::filesystem::path ordner_;
  std::unique_ptr<plattform::Vorgaben> vorgaben_;
  std::unique_ptr<Profi> m_;
  std::unique_ptr<ErgebnisBereich> bereich_;
  std::unique_ptr<Gtk::Window> fenster_;
  std::optional<std::filesystem::path> ziel_;
  std::vector<std::string> vorschlaege_;
};

TEST_F(ErgebnisFenster, BellPairOnEveryPage) {
  EXPECT_EQ(bereich_->gesicht(), ergebnis::Gesicht::leer);
  EXPECT_NE(label(*bereich_, "Noch kein Ergebnis"), nullptr);
  EXPECT_EQ(knopf<Gtk::ToggleButton>(*bereich_, "Häufigkeiten"), nullptr);
  foto("leer");

  const Lauf bell = rechne(kBell, "Bell-Paar");
  ASSERT_FALSE(bell.fehler);
  EXPECT_EQ(bereich_->gesicht(), ergebnis::Gesicht::lauf);
  EXPECT_NE(label(*bereich_, "Bell-Paar"), nullptr);
  EXPECT_NE(texte(*bereich_).find("2 Qubits · 2.048 Schüsse · Startwert 1 · "), std::string::npos) << texte(*bereich_);
  EXPECT_NE(label(*bereich_, "2 verschiedene Antworten"), nullptr);
  auto* haeufig = dynamic_cast<HaeufigkeitsAnsicht*>(bereich_->seitenAnsicht());
  ASSERT_NE(haeufig, nullptr);
  const std::vector<std::string> nachAnzahl = haeufig->tabellenAntworten();
  ASSERT_EQ(nachAnzahl.size(), 2u);
  EXPECT_EQ(nachAnzahl[0], bell.haeufig[0].schluessel);
  foto("haeufigkeiten");

  // A click on "Antwort" sorts by the answer, a second one reverses it.
  Gtk::Label* kopf = label(haeufig->tabelle(), "Antwort");
  ASSERT_NE(kopf, nullptr);
  klicke(*kopf);
  EXPECT_TRUE(zeilenSind(*haeufig, {"00", "11"}));
  klicke(*kopf);
  EXPECT_TRUE(zeilenSind(*haeufig, {"11", "00"}));

  seite("Erwartungswerte");
  EXPECT_EQ(bereich_->seite(), profi::ansicht::ergebnis::Seite::erwartung);
  EXPECT_NE(label(*bereich_, "Ein exakter Lauf je Qubit, 2 Läufe."), nullptr);
  Gtk::Button* rechnen = knopf(*bereich_, "Rechnen");
  ASSERT_NE(rechnen, nullptr);
  klicke(*rechnen);
  ASSERT_TRUE(ansicht_test::warteBis([&] { return m_->gewaehlt()->zJeQubit.has_value(); }));
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Z0 = +0.000000   Z1 = +0.000000") != nullptr; }))
      << texte(*bereich_);

  auto felder = felderIn(*bereich_);
  ASSERT_EQ(felder.size(), 1u);
  EXPECT_EQ(felder[0]->get_text(), "Z0 Z1");
  klicke(*felder[0]);
  tasten("key ctrl+a type z0,z1");
  tasten("key Return");
  ASSERT_TRUE(ansicht_test::warteBis([&] { return m_->gewaehlt()->erwartungen.size() == 1; }));
  EXPECT_EQ(m_->gewaehlt()->erwartungen[0].pauli, "Z0 Z1");
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "⟨Z0 Z1⟩") != nullptr; })) << texte(*bereich_);
  EXPECT_NE(label(*bereich_, "+1.0000000000"), nullptr) << texte(*bereich_);
  foto("erwartungswerte");

  seite("Zustand");
  Gtk::Button* zustand = knopf(*bereich_, "Zustand rechnen");
  ASSERT_NE(zustand, nullptr);
  klicke(*zustand);
  ASSERT_TRUE(ansicht_test::warteBis([&] { return m_->gewaehlt()->zustand.has_value(); }));
  EXPECT_TRUE(ansicht_test::warteBis([&] {
    return label(*bereich_, "2 Amplituden ungleich null, Qubit 0 steht rechts.") != nullptr;
  })) << texte(*bereich_);
  const std::string zustandTexte = texte(*bereich_);
  for (const char* text : {"|00⟩", "|11⟩", "+0.7071067812", "+0.0000000000", "0.5000000000"}) {
    EXPECT_NE(zustandTexte.find(text), std::string::npos) << text;
  }
  foto("zustand");

  seite("Rechenweg");
  const std::string weg = texte(*bereich_);
  for (const char* text : {"Verfahren", "dichter Zustandsvektor (statevector)", "Prozessor", "Normfehler",
                           "Ganzer Aufruf in der App", "Rechenkern"}) {
    EXPECT_NE(weg.find(text), std::string::npos) << text;
  }
  foto("rechenweg");

  seite("Vergleich");
  EXPECT_NE(label(*bereich_,
                  "Zum Vergleichen braucht es einen zweiten Lauf mit 2 Qubits, zum Beispiel dasselbe Programm in "
                  "einfacher Genauigkeit."),
            nullptr);
  foto("vergleich_allein");
}

TEST_F(ErgebnisFenster, PageStateSurvivesAnotherRunButNotAnotherPage) {
  const Lauf eins = rechne("QUBITS 3\nH 0\nH 1\nH 2\n", "Drei", {}, ProgrammFormat::eigen);
  const Lauf zwei = rechne("QUBITS 3\nH 0\nH 1\n", "Zwei", {}, ProgrammFormat::eigen);
  auto* haeufig = dynamic_cast<HaeufigkeitsAnsicht*>(bereich_->seitenAnsicht());
  ASSERT_NE(haeufig, nullptr);
  klicke(*label(haeufig->tabelle(), "Antwort"));
  EXPECT_TRUE(zeilenSind(*haeufig, {"000", "001", "010", "011"}));
  m_->setzeAuswahl(eins.id);
  ASSERT_TRUE(ansicht_test::warteBis([&] { return bereich_->seitenAnsicht() == haeufig; }));
  EXPECT_TRUE(zeilenSind(*haeufig, {"000", "001", "010", "011", "100", "101", "110", "111"}));

  seite("Erwartungswerte");
  auto felder = felderIn(*bereich_);
  ASSERT_EQ(felder.size(), 1u);
  felder[0]->set_text("X0 Y1");
  m_->setzeAuswahl(zwei.id);
  ansicht_test::pumpen(200);
  EXPECT_EQ(felderIn(*bereich_).at(0)->get_text(), "X0 Y1");

  // Another page and back: the field starts anew, and so does the table's order.
  seite("Zustand");
  seite("Erwartungswerte");
  EXPECT_EQ(felderIn(*bereich_).at(0)->get_text(), "Z0 Z1");
  seite("Häufigkeiten");
  ASSERT_TRUE(ansicht_test::warteBis([&] {
    haeufig = dynamic_cast<HaeufigkeitsAnsicht*>(bereich_->seitenAnsicht());
    return haeufig && haeufig->tabellenAntworten().size() == 4u;
  }));
  const std::vector<std::string> zeilen = haeufig->tabellenAntworten();
  EXPECT_EQ(zeilen[0], m_->gewaehlt()->haeufig[0].schluessel);

  // A moment without a run drops the page too.
  m_->setzeAuswahl(std::nullopt);
  EXPECT_TRUE(ansicht_test::warteBis([&] { return bereich_->seitenAnsicht() == nullptr; }));
  EXPECT_EQ(bereich_->gesicht(), ergebnis::Gesicht::leer);
}

TEST_F(ErgebnisFenster, ExportsThroughTheMenu) {
  const Lauf bell = rechne(kBell, "Bell-Paar");
  // Chooses the n-th entry of the export menu with the keyboard (the menu opens on its first entry).
  const auto ausgeben = [&](int eintrag, const std::filesystem::path& ziel) {
    ziel_ = ziel;
    Gtk::MenuButton* menue = knopf<Gtk::MenuButton>(*bereich_, "Ausgeben");
    ASSERT_NE(menue, nullptr);
    klicke(*menue);
    ASSERT_TRUE(offen(*menue));
    std::string keys;
    for (int i = 0; i < eintrag; ++i) keys += " Down";
    tasten("key" + keys + " Return");
    ansicht_test::warteBis([&] { return std::filesystem::exists(ziel) && !m_->laeuft(); });
  };
  const std::filesystem::path aus = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "aus";
  std::filesystem::create_directories(aus);

  ausgeben(1, aus / "bell.csv");
  const std::string csv = lies(aus / "bell.csv");
  EXPECT_EQ(csv.rfind("antwort,anzahl,anteil\n", 0), 0u) << csv;
  ausgeben(0, aus / "bell.json");
  const std::string json = lies(aus / "bell.json");
  const nlohmann::json gelesen = nlohmann::json::parse(json);
  EXPECT_EQ(gelesen.dump(2), json.substr(0, json.find_last_not_of('\n') + 1)) << "keys not sorted";
  ausgeben(2, aus / "bell.npy");
  EXPECT_EQ(vorschlaege_, (std::vector<std::string>{"Bell-Paar-ergebnis.csv", "Bell-Paar-ergebnis.json",
                                                    "Bell-Paar-antworten.npy"}));

  // numpy reads the shots back: shape (shots, qubits), booleans, the run's counts.
  int64_t elf = 0;
  for (const Eintrag& e : bell.haeufig) elf = e.schluessel == "11" ? e.anzahl : elf;
  const std::filesystem::path pruef = aus / "pruef.txt";
  ASSERT_EQ(ansicht_test::ausfuehren("/usr/bin/python3 -c \"import numpy as np, sys; a = np.load('" +
                                     (aus / "bell.npy").string() + "'); open('" + pruef.string() +
                                     "', 'w').write('%s %s %d' % (a.shape, a.dtype, int(a.all(axis=1).sum())))\""),
            0);
  EXPECT_EQ(lies(pruef), "(2048, 2) bool " + std::to_string(elf));

  // A folder that is a file: the failure in the message row until it is closed.
  { std::ofstream(aus / "datei") << "x"; }
  ziel_ = aus / "datei" / "bell.csv";
  klicke(*knopf<Gtk::MenuButton>(*bereich_, "Ausgeben"));
  ASSERT_TRUE(offen(*knopf<Gtk::MenuButton>(*bereich_, "Ausgeben")));
  tasten("key Down Return");
  ASSERT_TRUE(ansicht_test::warteBis([&] { return m_->ergebnisMeldung().has_value(); }));
  EXPECT_EQ(m_->ergebnisMeldung()->rfind("Sichern fehlgeschlagen: ", 0), 0u) << *m_->ergebnisMeldung();
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, *m_->ergebnisMeldung()) != nullptr; }));
  foto("meldung");
  Gtk::Button* schliessen = nullptr;
  for (Gtk::Button* b : alle<Gtk::Button>(*bereich_)) {
    if (sichtbar(*b) && b->get_icon_name() == "window-close-symbolic") schliessen = b;
  }
  ASSERT_NE(schliessen, nullptr);
  klicke(*schliessen);
  EXPECT_TRUE(ansicht_test::warteBis([&] { return !m_->ergebnisMeldung(); }));
  EXPECT_EQ(knopf(*bereich_, "Meldung schließen"), nullptr);

  // After a new start the shots are no longer held: the export computes them again, with the progress.
  neuesModell(ProfiDienste::echt());
  m_->setzeAuswahl(bell.id);
  ansicht_test::pumpen(200);
  ziel_ = aus / "neu.npy";
  bool reiheBeimRechnen = false;
  sigc::connection beobachter = m_->signal_laeuft_changed().connect([&] {
    if (m_->laeuft()) reiheBeimRechnen = label(*bereich_, "Rechnet …") != nullptr;
  });
  klicke(*knopf<Gtk::MenuButton>(*bereich_, "Ausgeben"));
  ASSERT_TRUE(offen(*knopf<Gtk::MenuButton>(*bereich_, "Ausgeben")));
  tasten("key Down Down Return");
  ASSERT_TRUE(ansicht_test::warteBis([&] { return std::filesystem::exists(aus / "neu.npy"); }));
  beobachter.disconnect();
  EXPECT_TRUE(reiheBeimRechnen);
  EXPECT_EQ(lies(aus / "neu.npy"), lies(aus / "bell.npy"));
}

TEST_F(ErgebnisFenster, ComparisonOfExactAndSinglePrecision) {
  std::string programm = "QUBITS 10\n";
  for (int q = 0; q < 10; ++q) programm += "RY " + std::to_string(q) + " 0." + std::to_string(q + 1) + "\n";
  for (int q = 0; q + 1 < 10; ++q) programm += "CX " + std::to_string(q) + " " + std::to_string(q + 1) + "\n";
  const Lauf exakt = rechne(programm, "Zehn", {}, ProgrammFormat::eigen);
  Einstellungen einfach;
  einfach.genau = Kern::Genauigkeit::einfach;
  const Lauf einfacher = rechne(programm, "Zehn", einfach, ProgrammFormat::eigen);
  ASSERT_FALSE(einfacher.fehler);
  seite("Vergleich");
  auto* vergleich = dynamic_cast<VergleichsAnsicht*>(bereich_->seitenAnsicht());
  ASSERT_NE(vergleich, nullptr);
  EXPECT_NE(label(*bereich_, "Vergleichen mit"), nullptr);
  EXPECT_FALSE(texte(*bereich_).find("Abstand der Verteilungen") != std::string::npos);

  // The drop-down: "Bitte wählen", then the exact run.
  klicke(vergleich->wahl());
  ASSERT_TRUE(offen(vergleich->wahl()));
  tasten("key Down Return");
  ASSERT_TRUE(ansicht_test::warteBis([&] { return vergleich->anderer() == exakt.id; }));
  EXPECT_TRUE(ansicht_test::warteBis([&] { return texte(*bereich_).find("Abstand der Verteilungen") != std::string::npos; }));
  const ProfiRechner::Abstand d = ProfiRechner::abstand(einfacher, exakt);
  EXPECT_LT(d.wert, 0.05);
  EXPECT_TRUE(d.genau);
  const std::string t = texte(*bereich_);
  EXPECT_NE(t.find("Abstand der Verteilungen: 0.0"), std::string::npos) << t;
  EXPECT_NE(t.find("Halbe Summe der Unterschiede aller Anteile."), std::string::npos);
  EXPECT_EQ(t.find("Ungefähr"), std::string::npos);
  foto("vergleich");

  // The chosen run deleted while shown: only the picker stays.
  m_->entfernen({exakt.id});
  EXPECT_TRUE(ansicht_test::warteBis([&] {
    return label(*bereich_, "Zum Vergleichen braucht es einen zweiten Lauf mit 10 Qubits, zum Beispiel dasselbe "
                            "Programm in einfacher Genauigkeit.") != nullptr;
  })) << texte(*bereich_);
  EXPECT_EQ(texte(*bereich_).find("Abstand der Verteilungen"), std::string::npos);
}

// Runs the model cannot make on this machine, made by a stand-in calculator.
TEST_F(ErgebnisFenster, UnusualRunsAndRefusals) {
  ProfiDienste dienste = ProfiDienste::echt();
  // "Langsam" computes until the test has looked at the running pane (however long a busy machine takes;
  // two minutes at most, should the test end before).
  auto frei = std::make_shared<std::atomic<bool>>(false);
  dienste.rechnen = [frei](Lauf l) -> std::pair<Lauf, std::optional<std::vector<uint8_t>>> {
    const auto spaetestens = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (l.titel == "Langsam" && !*frei && std::chrono::steady_clock::now() < spaetestens) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    l.qubits = l.titel == "Breit" ? 15 : (l.titel == "Dynamisch" ? 20 : 2);
    l.dynamisch = l.titel == "Dynamisch";
    if (l.titel != "Ohne Weg") {
      l.weg = Rechenweg{"sector", "GPU", "single", 0, 0, 0, 0, l.titel == "Breit" ? NAN : 0.5, 0, 1, ""};
    }
    if (l.titel == "Langsam") l.haeufig = {{"01", 3}};
    l.verschieden = static_cast<int64_t>(l.haeufig.size());
    return {l, std::vector<uint8_t>{}};
  };
  dienste.erwartung = [](const Lauf&, std::string_view) -> Erwartung { throw ProfiFehler("Abgebrochen."); };
  dienste.sichern = [](const Lauf&) -> std::optional<std::string> { return std::nullopt; };
  neuesModell(std::move(dienste));

  // No run yet while the first one computes: the running face.
  m_->setzen("QUBITS 2\n", ProgrammFormat::eigen, "Langsam", std::nullopt);
  m_->rechnen();
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Rechnet auf diesem Rechner …") != nullptr; }))
      << texte(*bereich_);
  EXPECT_EQ(bereich_->gesicht(), ergebnis::Gesicht::rechnet);
  foto("rechnet");
  *frei = true;
  ASSERT_TRUE(ansicht_test::warteBis([&] { return !m_->laeuft(); }));
  ansicht_test::pumpen(100);

  // With a run shown: the running row; exports wait, loading into the editor does not.
  *frei = false;
  m_->rechnen();
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Rechnet …") != nullptr; })) << texte(*bereich_);
  ASSERT_TRUE(m_->laeuft());
  EXPECT_EQ(bereich_->gesicht(), ergebnis::Gesicht::lauf);
  EXPECT_FALSE(knopf<Gtk::MenuButton>(*bereich_, "Ausgeben")->is_sensitive());
  Gtk::Button* editor = nullptr;
  for (Gtk::Button* b : alle<Gtk::Button>(*bereich_)) {
    if (sichtbar(*b) && b->get_icon_name() == "document-edit-symbolic") editor = b;
  }
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->is_sensitive());
  foto("laeuft");
  *frei = true;
  ASSERT_TRUE(ansicht_test::warteBis([&] { return !m_->laeuft(); }));
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Rechnet …") == nullptr; }));
  EXPECT_TRUE(knopf<Gtk::MenuButton>(*bereich_, "Ausgeben")->is_sensitive());

  // No method record and no answers.
  rechne("QUBITS 2\n", "Ohne Weg", Einstellungen{0, 5}, ProgrammFormat::eigen);
  EXPECT_NE(label(*bereich_, "2 Qubits · 0 Schüsse · Startwert 5 · "), nullptr) << texte(*bereich_);
  EXPECT_NE(label(*bereich_, "0 verschiedene Antworten"), nullptr);
  seite("Rechenweg");
  EXPECT_EQ(texte(*bereich_).find("Verfahren"), std::string::npos);

  rechne("QUBITS 15\n", "Breit", {}, ProgrammFormat::eigen);
  EXPECT_NE(label(*bereich_, "Verfahren"), nullptr);
  EXPECT_NE(label(*bereich_, "sector"), nullptr);
  EXPECT_NE(label(*bereich_, "Grafikchip"), nullptr);
  EXPECT_NE(label(*bereich_, "nan ms"), nullptr);
  seite("Zustand");
  EXPECT_NE(label(*bereich_, "Den ganzen Zustand zeigt die App bis 14 Qubits. Dieses Programm hat 15."), nullptr);
  EXPECT_EQ(knopf(*bereich_, "Zustand rechnen"), nullptr);

  rechne("QUBITS 20\n", "Dynamisch", {}, ProgrammFormat::eigen);
  EXPECT_NE(label(*bereich_, "Den Zustand zeigt die App für Programme ohne Messung mittendrin."), nullptr);
  seite("Erwartungswerte");
  EXPECT_NE(label(*bereich_, "Erwartungswerte rechnet die App für Programme ohne Messung mittendrin."), nullptr);
  EXPECT_EQ(knopf(*bereich_, "Rechnen"), nullptr);
  EXPECT_TRUE(felderIn(*bereich_).empty());

  // A cancelled follow-up: its text in the message row, the run unchanged.
  const Lauf vorher = rechne("QUBITS 2\n", "Zwei", {}, ProgrammFormat::eigen);
  ASSERT_NE(knopf(*bereich_, "Rechnen"), nullptr) << texte(*bereich_);
  klicke(*knopf(*bereich_, "Rechnen"));
  ASSERT_TRUE(ansicht_test::warteBis([&] { return m_->ergebnisMeldung().has_value(); }));
  EXPECT_EQ(*m_->ergebnisMeldung(), "Abgebrochen.");
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Abgebrochen.") != nullptr; }));
  EXPECT_EQ(*m_->gewaehlt(), vorher);
}

TEST_F(ErgebnisFenster, ANarrowPanePicksItsPageFromADropDown) {
  rechne(kBell, "Bell-Paar");
  fenster_->set_default_size(420, 900);
  ASSERT_TRUE(ansicht_test::warteBis([&] { return bereich_->get_width() <= 460; }));
  std::vector<Gtk::DropDown*> listen;
  ASSERT_TRUE(ansicht_test::warteBis([&] {
    listen.clear();
    for (Gtk::DropDown* d : alle<Gtk::DropDown>(*bereich_)) {
      if (sichtbar(*d)) listen.push_back(d);
    }
    return listen.size() == 1;
  }));
  EXPECT_EQ(knopf<Gtk::ToggleButton>(*bereich_, "Zustand"), nullptr);
  klicke(*listen[0]);
  ASSERT_TRUE(offen(*listen[0]));
  tasten("key Down Down Return");
  ASSERT_TRUE(ansicht_test::warteBis([&] { return bereich_->seite() == profi::ansicht::ergebnis::Seite::zustand; }));
  EXPECT_TRUE(ansicht_test::warteBis([&] { return knopf(*bereich_, "Zustand rechnen") != nullptr; }));
  foto("schmal");
}

// The open page list of a narrow pane: the chosen page's check mark stands apart from its title.
TEST_F(ErgebnisFenster, ThePageListsCheckMarkStandsApartFromTheTitle) {
  rechne(kBell, "Bell-Paar");
  fenster_->set_default_size(420, 900);
  Gtk::DropDown* liste = nullptr;
  ASSERT_TRUE(ansicht_test::warteBis([&] {
    for (Gtk::DropDown* d : alle<Gtk::DropDown>(*bereich_)) {
      if (sichtbar(*d)) liste = d;
    }
    return liste != nullptr;
  }));
  klicke(*liste);
  ASSERT_TRUE(offen(*liste));
  Gtk::Label* titel = nullptr;
  Gtk::Image* haken = nullptr;
  ASSERT_TRUE(ansicht_test::warteBis([&] {
    titel = nullptr;
    for (Gtk::Popover* p : alle<Gtk::Popover>(*liste)) {
      if (p->get_mapped()) titel = label(*p, "Häufigkeiten");
    }
    haken = nullptr;
    if (titel && titel->get_parent()) {
      for (Gtk::Image* i : alle<Gtk::Image>(*titel->get_parent())) {
        if (sichtbar(*i) && i->get_opacity() > 0) haken = i;
      }
    }
    return haken != nullptr && haken->get_width() > 0;
  }));
  ansicht_test::pumpen(300);
  graphene_rect_t t, h;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(titel->gobj()), GTK_WIDGET(liste->gobj()), &t));
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(haken->gobj()), GTK_WIDGET(liste->gobj()), &h));
  // Where the title's text ends: its layout's place in the label and its logical width.
  int versatz = 0;
  gtk_label_get_layout_offsets(titel->gobj(), &versatz, nullptr);
  PangoRectangle logisch;
  pango_layout_get_pixel_extents(gtk_label_get_layout(titel->gobj()), nullptr, &logisch);
  const double textEnde = t.origin.x + versatz + logisch.x + logisch.width;
  EXPECT_GE(h.origin.x - textEnde, 8) << "text ends at " << textEnde << ", check mark begins at " << h.origin.x;
  foto("seitenliste");
  tasten("key Escape");
}

// ⟨Z⟩ per qubit of a wide run takes minutes; here each qubit's job repeats a real job of the library until
// the library answers it cancelled (two minutes at most). "Abbrechen" ends it with its message in the pane;
// deleting everything stored ends it without one, and the pane is empty, not computing.
TEST_F(ErgebnisFenster, ZPerQubitEndsWithTheCancelAndWithTheDeletion) {
  for (const bool loeschen : {false, true}) {
    SCOPED_TRACE(loeschen ? "Gelöscht" : "Abbrechen");
    auto jobs = std::make_shared<std::atomic<int>>(0);
    ProfiDienste dienste = ProfiDienste::echt();
    dienste.erwartung = [jobs, echt = dienste.erwartung](const Lauf& lauf, std::string_view produkt) {
      ++*jobs;
      const auto spaetestens = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (std::chrono::steady_clock::now() < spaetestens) echt(lauf, produkt);
      return echt(lauf, produkt);
    };
    VerlaufAblage::allesLoeschen();
    neuesModell(std::move(dienste));
    const Lauf vorher = rechne(kBell, "Geheim");
    seite("Erwartungswerte");
    Gtk::Button* rechnen = knopf(*bereich_, "Rechnen");
    ASSERT_NE(rechnen, nullptr) << texte(*bereich_);
    klicke(*rechnen);
    ASSERT_TRUE(ansicht_test::warteBis([&] { return *jobs == 1; }));
    EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Rechnet …") != nullptr; })) << texte(*bereich_);

    if (!loeschen) {
      m_->abbrechen();
      EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Abgebrochen.") != nullptr; }))
          << texte(*bereich_);
      EXPECT_FALSE(m_->laeuft());
      EXPECT_EQ(label(*bereich_, "Rechnet …"), nullptr);
      EXPECT_EQ(*m_->gewaehlt(), vorher);
      foto("z_abgebrochen");
    } else {
      VerlaufAblage::allesLoeschen();
      m_->allesVergessen();
      EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, "Noch kein Ergebnis") != nullptr; }))
          << texte(*bereich_);
      EXPECT_FALSE(m_->laeuft());
      EXPECT_EQ(bereich_->gesicht(), ergebnis::Gesicht::leer);
      EXPECT_EQ(label(*bereich_, "Rechnet auf diesem Rechner …"), nullptr);
      EXPECT_EQ(texte(*bereich_).find("Geheim"), std::string::npos) << texte(*bereich_);
      EXPECT_FALSE(m_->ergebnisMeldung());
      foto("z_nach_dem_loeschen");
    }
    EXPECT_EQ(*jobs, 1);  // no later qubit's job started
  }
}

TEST_F(ErgebnisFenster, ARefusedProductLeavesTheRun) {
  const Lauf bell = rechne(kBell, "Bell-Paar");
  seite("Erwartungswerte");
  Gtk::Entry* feld = felderIn(*bereich_).at(0);
  klicke(*feld);
  tasten("key ctrl+a type q7");
  // The product group's button, the second "Rechnen".
  std::vector<Gtk::Button*> rechnen;
  for (Gtk::Button* b : alle<Gtk::Button>(*bereich_)) {
    if (sichtbar(*b) && b->get_label().raw() == "Rechnen") rechnen.push_back(b);
  }
  ASSERT_EQ(rechnen.size(), 2u);
  klicke(*rechnen[1]);
  ASSERT_TRUE(ansicht_test::warteBis([&] { return m_->ergebnisMeldung().has_value(); }));
  const std::string text = "„Q7“ verstehe ich nicht. Schreib zum Beispiel „Z0 Z1“ oder „X0 Y3“, Qubits 0 bis 1.";
  EXPECT_EQ(*m_->ergebnisMeldung(), text);
  EXPECT_TRUE(ansicht_test::warteBis([&] { return label(*bereich_, text) != nullptr; })) << texte(*bereich_);
  EXPECT_EQ(*m_->gewaehlt(), bell);
  EXPECT_EQ(feld->get_text(), "q7");
}

}  // namespace
}  // namespace profi::ansicht
