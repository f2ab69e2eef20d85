// The Pro window inside the real application on a virtual display, driven as a person would: Control+2 in
// the main window opens it, Control+R from the application's menu computes the program in its editor and
// the results pane fills; an export goes through the real save dialog, where a path is typed; the history
// list deletes only what the user selected, with a moment to undo; every button has a name for screen
// readers; "Öffnen …" shows every kind of program and opens a typed path. Screenshots land in
// <build>/gui-bilder/.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>

#include "ansicht_testhilfe.h"
#include "gui_testhilfe.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "profi/profi.h"
#include "profi/profi_testhilfe.h"
#include "profi/views/profi_ansicht.h"
#include "profi/verlauf_ablage.h"
#include "profi/views/ansicht_stil.h"
#include "profi/views/seite_haeufig.h"
#include "shell/profi_fenster.h"

namespace {

namespace fs = std::filesystem;
using profi::ansicht::ErgebnisBereich;

using ansicht_test::sichtbareTexte;

std::string lies(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct ProfiAnwendung : gui::Hauptfenster {
  // Control+2 in the main window; answers the Pro window's root view once it is on screen and in front.
  ProfiAnsicht* profiOeffnen() {
    EXPECT_TRUE(gui::tastatur(*steuerung->fenster(), "key --clearmodifiers ctrl+2"));
    if (!gui::warteBis([] { return ProfiFenster::istVorne(); })) {
      ADD_FAILURE() << "no Pro window in front: " << (ProfiFenster::fenster() ? "made" : "not made");
      gui::bildschirmfoto("anwendung-kein-profi");
      return nullptr;
    }
    // The window's content: the root view, below the menu bar the application may put above it.
    auto* ansicht = dynamic_cast<ProfiAnsicht*>(
        gui::finde(*ProfiFenster::fenster(), [](Gtk::Widget& w) { return dynamic_cast<ProfiAnsicht*>(&w) != nullptr; }));
    if (!ansicht || !gui::warteBis([&] { return ansicht->get_width() >= 1100 && Profi::shared().programm().qubits > 0; })) {
      std::string baum;
      std::function<void(Gtk::Widget&, int)> zeige = [&](Gtk::Widget& w, int tiefe) {
        if (tiefe > 3) return;
        baum += std::string(tiefe * 2, ' ') + G_OBJECT_TYPE_NAME(w.gobj()) + " " + typeid(w).name() + "\n";
        for (Gtk::Widget* k = w.get_first_child(); k; k = k->get_next_sibling()) zeige(*k, tiefe + 1);
      };
      zeige(*ProfiFenster::fenster(), 0);
      ADD_FAILURE() << "no root view\n" << baum;
      return nullptr;
    }
    gui::pumpen(300);
    return ansicht;
  }
  // Control+R with the Pro window in front; waits until the run is the selected one.
  bool strgR() {
    Profi& m = Profi::shared();
    const size_t vorher = m.verlauf().size();
    if (!gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers ctrl+r")) return false;
    return gui::warteBis([&] { return !m.laeuft() && m.verlauf().size() == vorher + 1 && m.gewaehlt(); }, 60000);
  }
};

TEST_F(ProfiAnwendung, StrgZweiOeffnetStrgRRechnetUndDieSeitenFuellenSich) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  Profi& m = Profi::shared();
  EXPECT_EQ(ProfiFenster::fenster()->get_title(), "Phasenhof Profi · Bell-Paar");
  const std::string start = sichtbareTexte(*ansicht);
  EXPECT_NE(start.find("Noch keine Läufe"), std::string::npos) << start;
  EXPECT_NE(start.find("Noch kein Ergebnis"), std::string::npos) << start;
  EXPECT_EQ(ansicht->editor().panel().inhalt(), "bild");
  EXPECT_TRUE(ansicht->editor().panel().schaltbild().leinwand().get_mapped());
  gui::bildschirmfoto("anwendung-profi-start");

  // The application's menu item "Rechnen": the run starts, the main window keeps its page.
  ASSERT_TRUE(gui::js(web, "window.marke = 42; return 1;").ok);
  ASSERT_TRUE(strgR());
  EXPECT_EQ(gui::js(web, "return window.marke;").text, "42");
  ErgebnisBereich& ergebnis = ansicht->ergebnis();
  ASSERT_TRUE(gui::warteBis([&] { return ergebnis.gesicht() == profi::ansicht::ergebnis::Gesicht::lauf; }));
  // The run's header and its page, once they are shown.
  EXPECT_TRUE(gui::warteBis([&] {
    return sichtbareTexte(ergebnis).find("2 verschiedene Antworten") != std::string::npos;
  }));
  const std::string texte = sichtbareTexte(ergebnis);
  // (The count's grouping is the locale's; this process keeps the one it was started with.)
  EXPECT_NE(texte.find("Bell-Paar\n2 Qubits · "), std::string::npos) << texte;
  EXPECT_NE(texte.find(" Schüsse · Startwert 1 · "), std::string::npos) << texte;
  EXPECT_NE(texte.find("2 verschiedene Antworten"), std::string::npos) << texte;
  auto* haeufig = dynamic_cast<profi::ansicht::HaeufigkeitsAnsicht*>(ergebnis.seitenAnsicht());
  ASSERT_NE(haeufig, nullptr);
  EXPECT_EQ(haeufig->tabellenAntworten().size(), 2u);
  // The history shows the run selected.
  EXPECT_NE(ansicht->verlauf().liste().get_selected_row(), nullptr);
  gui::bildschirmfoto("anwendung-profi-gerechnet");

  // Each page in turn shows the run.
  for (const auto& seite : profi::ansicht::ergebnis::kSeiten) {
    if (seite.seite == profi::ansicht::ergebnis::Seite::haeufig) continue;
    ergebnis.setzeSeite(seite.seite);
    EXPECT_TRUE(gui::warteBis([&] { return ergebnis.seitenAnsicht() && ergebnis.seitenAnsicht()->get_mapped(); }))
        << seite.titel;
  }
  gui::bildschirmfoto("anwendung-profi-vergleich");
  EXPECT_EQ(m.verlauf().size(), 1u);
}

TEST_F(ProfiAnwendung, AusgabeDurchDenSicherndialog) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  ASSERT_TRUE(strgR());
  Gtk::Window& profi = *ProfiFenster::fenster();
  ErgebnisBereich& ergebnis = ansicht->ergebnis();
  gui::pumpen(300);

  // "Ausgeben" → "Häufigkeiten als CSV …".
  auto* ausgeben = dynamic_cast<Gtk::MenuButton*>(gui::finde(ergebnis, [](Gtk::Widget& w) {
    return dynamic_cast<Gtk::MenuButton*>(&w) && w.get_tooltip_text() == "Ergebnis als JSON, CSV oder NumPy-Datei sichern";
  }));
  ASSERT_NE(ausgeben, nullptr);
  ASSERT_TRUE(ausgeben->get_sensitive());
  ASSERT_TRUE(gui::klickeAuf(*ausgeben));
  Gtk::Widget* punkt = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (punkt = gui::menuePunkt(profi, "Häufigkeiten als CSV …")) != nullptr; }));
  gui::pumpen(300);
  gui::bildschirmfoto("anwendung-ausgeben-menue");
  ASSERT_TRUE(gui::klickeAuf(*punkt));

  // The save dialog proposes the run's title; a typed path replaces it.
  // GTK's own dialog of the native chooser, reached without a C++ object for it (see gui::fenster).
  GtkWindow* dialog = nullptr;
  ASSERT_TRUE(gui::warteBis([&] {
    for (GtkWindow* w : gui::gtkFenster()) {
      const char* titel = gtk_window_get_title(w);
      if (w != profi.gobj() && gtk_widget_get_mapped(GTK_WIDGET(w)) && titel && std::string(titel) == "Sichern")
        dialog = w;
    }
    return dialog != nullptr;
  }));
  EXPECT_EQ(gtk_window_get_transient_for(dialog), profi.gobj());
  auto* wahl = GTK_IS_FILE_CHOOSER(dialog) ? GTK_FILE_CHOOSER(dialog) : nullptr;
  ASSERT_NE(wahl, nullptr);
  gchar* name = gtk_file_chooser_get_current_name(wahl);
  EXPECT_STREQ(name, "Bell-Paar-ergebnis.csv");
  g_free(name);
  gui::pumpen(500);
  gui::bildschirmfoto("anwendung-sicherndialog");
  const fs::path ordner = fs::path(std::getenv("XDG_DATA_HOME")) / "ausgabe";
  fs::create_directories(ordner);
  const fs::path ziel = ordner / "bell.csv";
  ASSERT_TRUE(gui::fokus(dialog));
  ASSERT_TRUE(gui::tastatur(dialog, "key --clearmodifiers ctrl+a"));
  ASSERT_TRUE(gui::tastatur(dialog, "type --delay 10 " + ziel.string()));
  gui::pumpen(300);
  ASSERT_TRUE(gui::tastatur(dialog, "key --clearmodifiers Return"));
  ASSERT_TRUE(gui::warteBis([&] { return fs::exists(ziel) && fs::file_size(ziel) > 0; }));
  const std::string csv = lies(ziel);
  EXPECT_EQ(csv.rfind("antwort,anzahl,anteil\n", 0), 0u) << csv;
  const Lauf& lauf = *Profi::shared().gewaehlt();
  for (const Eintrag& a : lauf.haeufig) EXPECT_NE(csv.find("\"" + a.schluessel + "\"," + std::to_string(a.anzahl) + ","), std::string::npos) << csv;
  EXPECT_FALSE(Profi::shared().ergebnisMeldung());
  EXPECT_TRUE(gui::warteBis([&] {
    const std::vector<GtkWindow*> alle = gui::gtkFenster();
    return std::find(alle.begin(), alle.end(), dialog) == alle.end() || !gtk_widget_get_mapped(GTK_WIDGET(dialog));
  }));
}

TEST_F(ProfiAnwendung, FehlerzeileUndAbbrechenUeberDasMenue) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  Profi& m = Profi::shared();
  EditorBereich& bereich = ansicht->editor();

  // An unknown gate on line 3: Control+R ends with the banner and line 3 red in text and ruler.
  m.setzen("OPENQASM 2.0;\nqreg q[2];\nfrob q[0];\nh q[1];\n", ProgrammFormat::qasm, "Fehler", std::nullopt);
  ASSERT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(gui::warteBis([&] { return !m.laeuft() && m.meldung().has_value(); }, 60000));
  EXPECT_EQ(m.fehlerZeile(), 3);
  EXPECT_TRUE(bereich.banner().get_mapped());
  EXPECT_TRUE(bereich.banner().has_css_class("fehler"));
  EXPECT_EQ(bereich.banner().text().get_text().raw(), *m.meldung());
  EXPECT_TRUE(bereich.editor().zeileMarkiert(2));
  EXPECT_EQ(bereich.editor().linealText(2), "3 (rot)");
  EXPECT_TRUE(m.verlauf().empty());
  gui::pumpen(300);
  gui::bildschirmfoto("anwendung-fehlerzeile");

  // A long run (one that outlasts the way to the cancel key on any machine): Control+R starts it, Control+.
  // ends it with the neutral banner.
  profi_test::langerLauf(m, "Lang");
  ASSERT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(gui::warteBis([&] { return m.laeuft(); }));
  EXPECT_FALSE(bereich.leiste().rechnen().get_sensitive());
  EXPECT_TRUE(bereich.leiste().abbrechen().get_visible());
  // No run yet: the results pane shows the running face.
  EXPECT_EQ(ansicht->ergebnis().gesicht(), profi::ansicht::ergebnis::Gesicht::rechnet);
  EXPECT_NE(sichtbareTexte(ansicht->ergebnis()).find("Rechnet auf diesem Rechner …"), std::string::npos);
  gui::pumpen(300);
  gui::bildschirmfoto("anwendung-rechnet");
  ASSERT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers ctrl+period"));
  ASSERT_TRUE(gui::warteBis([&] { return !m.laeuft(); }, 60000));
  EXPECT_EQ(m.meldung(), "Abgebrochen.");
  EXPECT_TRUE(m.meldungNeutral());
  EXPECT_TRUE(bereich.banner().has_css_class("neutral"));
  EXPECT_TRUE(m.verlauf().empty());
  EXPECT_EQ(ansicht->ergebnis().gesicht(), profi::ansicht::ergebnis::Gesicht::leer);
}

// Three stored runs, and the temporary file of a write that died, before the application starts.
struct ProfiMitVerlauf : ProfiAnwendung {
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      Lauf l;
      l.titel = "Lauf " + std::to_string(i);
      l.format = ProgrammFormat::eigen;
      l.text = "QUBITS 1\nH 0\n";
      l.datum = plattform::jetzt() - std::chrono::minutes(10 * (i + 1));
      ASSERT_TRUE(VerlaufAblage::sichern(l));
    }
    tot = VerlaufAblage::ordner() / ("." + plattform::Uuid::neu().text() + ".json.phasenhof-tmp-k3x9q2m7a1zb");
    std::ofstream(tot) << "{";
    fs::last_write_time(tot, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ProfiAnwendung::SetUp();
  }
  size_t dateien() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(VerlaufAblage::ordner()))
      n += e.path().extension() == ".json" && e.path().filename().string()[0] != '.';
    return n;
  }
  fs::path tot;
};

TEST_F(ProfiMitVerlauf, TastenLoeschenNurDenGewaehltenLaufUndRueckgaengigHoltIhnZurueck) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  Profi& m = Profi::shared();
  ASSERT_EQ(m.verlauf().size(), 3u);
  EXPECT_FALSE(fs::exists(tot));  // the dead write's leftover is gone
  EXPECT_FALSE(m.auswahl());
  Gtk::ListBox& liste = ansicht->verlauf().liste();

  // The list takes the keyboard focus: nothing is selected, Delete and Backspace delete nothing.
  liste.grab_focus();
  gui::pumpen(200);
  EXPECT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers Tab"));
  gui::pumpen(200);
  liste.get_row_at_index(0)->grab_focus();
  ASSERT_TRUE(gui::warteBis([&] { return liste.get_row_at_index(0)->is_focus(); }));
  for (const char* taste : {"Delete", "BackSpace", "Delete"}) {
    EXPECT_TRUE(gui::tastatur(*ProfiFenster::fenster(), std::string("key --clearmodifiers ") + taste));
    gui::pumpen(300);
  }
  EXPECT_EQ(m.verlauf().size(), 3u);
  EXPECT_FALSE(m.auswahl());
  EXPECT_EQ(liste.get_selected_row(), nullptr);
  EXPECT_EQ(dateien(), 3u);

  // The user clicks the second run: Backspace still deletes nothing, Delete takes it out of the list and off
  // the disk and offers to undo. The time to undo is long here: what is checked is that the click brings
  // the run back, its file too, not how fast a busy machine gets the click to the button.
  m.setzeWiderrufFrist(600);
  ASSERT_TRUE(gui::klickeAuf(*liste.get_row_at_index(1)));
  ASSERT_TRUE(gui::warteBis([&] { return m.auswahl() == m.verlauf()[1].id; }));
  const plattform::Uuid zweiter = m.verlauf()[1].id;
  EXPECT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers BackSpace"));
  gui::pumpen(300);
  EXPECT_EQ(m.verlauf().size(), 3u);
  EXPECT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers Delete"));
  ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().size() == 2u; }));
  EXPECT_TRUE(ansicht->verlauf().widerruf().get_reveal_child());
  EXPECT_EQ(ansicht->verlauf().widerrufText().get_text(), "Lauf gelöscht");
  EXPECT_EQ(dateien(), 2u);
  gui::pumpen(400);
  gui::bildschirmfoto("anwendung-profi-geloescht");
  ASSERT_TRUE(gui::klickeAuf(ansicht->verlauf().rueckgaengig()));
  ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().size() == 3u; }));
  EXPECT_EQ(m.verlauf()[1].id, zweiter);
  EXPECT_EQ(m.auswahl(), zweiter);
  EXPECT_FALSE(ansicht->verlauf().widerruf().get_reveal_child());
  EXPECT_EQ(dateien(), 3u);
  EXPECT_TRUE(fs::is_regular_file(VerlaufAblage::ordner() / (zweiter.text() + ".json")));
  EXPECT_FALSE(m.meldung());

  // Deleted again and left alone: the file goes at once, the offer once the usual time to undo has passed.
  m.setzeWiderrufFrist(Profi::kWiderrufSekunden);
  Gtk::ListBoxRow& zeile = *liste.get_row_at_index(1);
  ASSERT_TRUE(gui::klickeAuf(zeile));
  ASSERT_TRUE(gui::warteBis([&] { return zeile.is_focus() && m.auswahl() == zweiter; }));
  EXPECT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers Delete"));
  ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().size() == 2u; }));
  EXPECT_EQ(dateien(), 2u);
  EXPECT_TRUE(gui::warteBis([&] { return !ansicht->verlauf().widerruf().get_reveal_child(); },
                            (Profi::kWiderrufSekunden + 120) * 1000));
  EXPECT_TRUE(m.vorgemerkt().empty());
  EXPECT_EQ(dateien(), 2u);
}

// One stored run, "Bell", whose file a person renamed to "bell (Sicherung).json" before the application
// starts. In a history folder where nothing can be removed (a read-only tmpfs as root, who removes anywhere;
// mode 0555 for anyone else) when `schreibgeschuetzt`.
struct ProfiMitUmbenanntemLauf : ProfiAnwendung {
  virtual bool schreibgeschuetzt() const { return false; }
  void SetUp() override {
    ordner = VerlaufAblage::ordner();
    if (schreibgeschuetzt() && geteuid() == 0) {
      platte = std::make_unique<plattform::testhilfe::KleinesDateisystem>(ordner, "300k");
      if (!platte->bereit()) GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    Lauf bell;
    bell.titel = "Bell";
    bell.format = ProgrammFormat::eigen;
    bell.text = "QUBITS 2\nH 0\nCX 0 1\n";
    bell.datum = plattform::jetzt() - std::chrono::minutes(10);
    ASSERT_TRUE(VerlaufAblage::sichern(bell));
    datei = ordner / "bell (Sicherung).json";
    fs::rename(ordner / (bell.id.text() + ".json"), datei);
    if (schreibgeschuetzt()) {
      if (platte) {
        ASSERT_TRUE(platte->nurLesbar());
      } else {
        ASSERT_EQ(chmod(ordner.c_str(), 0555), 0);
      }
    }
    ProfiAnwendung::SetUp();
  }
  void TearDown() override { chmod(ordner.c_str(), 0755); }

  // The user clicks the run and presses Delete; answers once the model has handled the key (the history
  // changed, or the message came).
  void loeschen(ProfiAnsicht& ansicht) {
    Profi& m = Profi::shared();
    Gtk::ListBox& liste = ansicht.verlauf().liste();
    ASSERT_EQ(m.verlauf().size(), 1u);
    ASSERT_TRUE(gui::klickeAuf(*liste.get_row_at_index(0)));
    ASSERT_TRUE(gui::warteBis([&] { return liste.get_row_at_index(0)->is_focus() && m.auswahl(); }));
    ASSERT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers Delete"));
    ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().empty() || m.meldung(); }));
  }

  fs::path ordner, datei;
  std::unique_ptr<plattform::testhilfe::KleinesDateisystem> platte;
};

struct ProfiMitUmbenanntemLaufSchreibgeschuetzt : ProfiMitUmbenanntemLauf {
  bool schreibgeschuetzt() const override { return true; }
};

// The renamed file is the one the run was read from: it goes at once, while the list offers to undo, and
// nothing brings the run back once the time to undo has passed.
TEST_F(ProfiMitUmbenanntemLauf, EntfLoeschtDieDateiAusDerDerLaufKam) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  loeschen(*ansicht);
  Profi& m = Profi::shared();
  EXPECT_EQ(ansicht->verlauf().widerrufText().get_text(), "Lauf gelöscht");
  EXPECT_NE(sichtbareTexte(ansicht->verlauf()).find("Noch keine Läufe"), std::string::npos);
  EXPECT_FALSE(fs::exists(datei));
  ASSERT_TRUE(gui::warteBis([&] { return m.vorgemerkt().empty(); }, (Profi::kWiderrufSekunden + 120) * 1000));
  gui::pumpen(300);
  EXPECT_FALSE(fs::exists(datei));
  EXPECT_TRUE(fs::is_empty(ordner));
  EXPECT_TRUE(m.verlauf().empty());
  EXPECT_NE(sichtbareTexte(ansicht->verlauf()).find("Noch keine Läufe"), std::string::npos);
  EXPECT_FALSE(m.meldung());
  EXPECT_FALSE(ansicht->editor().banner().get_mapped());
  EXPECT_TRUE(VerlaufAblage::laden().empty());  // the next start
}

// The file cannot be removed: the run stays in the list, selected as before, nothing offers to undo, and the
// message under the toolbar names the file and the cause at once.
TEST_F(ProfiMitUmbenanntemLaufSchreibgeschuetzt, EntfSagtWarumDerLaufBleibt) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  loeschen(*ansicht);
  gui::pumpen(300);
  Profi& m = Profi::shared();
  Gtk::ListBox& liste = ansicht->verlauf().liste();
  ASSERT_EQ(m.verlauf().size(), 1u);
  EXPECT_EQ(m.verlauf()[0].titel, "Bell");
  ASSERT_NE(liste.get_row_at_index(0), nullptr);
  EXPECT_EQ(liste.get_selected_row(), liste.get_row_at_index(0));
  EXPECT_FALSE(ansicht->verlauf().widerruf().get_reveal_child());
  const std::string erwartet = "Der Lauf ließ sich nicht löschen: „" + datei.string() + "“ (" +
                               (platte ? "schreibgeschütztes Dateisystem" : "keine Berechtigung") + ").";
  EXPECT_EQ(m.meldung(), erwartet);
  EditorBereich& bereich = ansicht->editor();
  EXPECT_TRUE(gui::warteBis([&] { return bereich.banner().get_mapped(); }));
  EXPECT_TRUE(bereich.banner().has_css_class("fehler"));
  EXPECT_EQ(bereich.banner().text().get_text().raw(), erwartet);
  EXPECT_TRUE(fs::is_regular_file(datei));
  gui::pumpen(300);
  gui::bildschirmfoto("anwendung-profi-nicht-geloescht");
}

// Every button of the window has a name for screen readers: its text, its tooltip or a label of its own.
TEST_F(ProfiAnwendung, JederKnopfHatEinenNamen) {
  ProfiAnsicht* ansicht = profiOeffnen();
  ASSERT_NE(ansicht, nullptr);
  ASSERT_TRUE(strgR());
  gui::pumpen(300);
  std::vector<std::string> ohne;
  for (const auto& seite : profi::ansicht::ergebnis::kSeiten) {
    ansicht->ergebnis().setzeSeite(seite.seite);
    gui::pumpen(300);
    std::function<void(Gtk::Widget&)> gehe = [&](Gtk::Widget& w) {
      // A drop-down's inner button is read as the chosen entry.
      const bool imDropDown = w.get_parent() && GTK_IS_DROP_DOWN(w.get_parent()->gobj());
      if ((GTK_IS_BUTTON(w.gobj()) || GTK_IS_MENU_BUTTON(w.gobj()) || GTK_IS_DROP_DOWN(w.gobj())) && !imDropDown &&
          ansicht_stil::beschriftung(w).empty()) {
        std::string ort;
        for (Gtk::Widget* p = w.get_parent(); p && p != ansicht; p = p->get_parent())
          ort += std::string(" in ") + G_OBJECT_TYPE_NAME(p->gobj());
        ohne.push_back(std::string(G_OBJECT_TYPE_NAME(w.gobj())) + ort + " (" + std::string(seite.titel) + ")");
      }
      for (Gtk::Widget* k = w.get_first_child(); k; k = k->get_next_sibling()) gehe(*k);
    };
    gehe(*ansicht);
  }
  std::string liste;
  for (const std::string& o : ohne) liste += "\n  " + o;
  EXPECT_TRUE(ohne.empty()) << ohne.size() << " without a name:" << liste;
}

}  // namespace

// "Öffnen …" (Control+O): the filter it starts with shows every kind of program the window reads (.qasm, the
// window's own .txt and .qc) at once, "Alle Dateien" stays among the filters, and a full path typed and
// confirmed with Enter opens, whatever the filter chosen shows.
TEST_F(ProfiAnwendung, OeffnenZeigtJedesProgrammUndNimmtEinenGetipptenPfad) {
  ASSERT_NE(profiOeffnen(), nullptr);
  Profi& m = Profi::shared();
  Gtk::Window& profi = *ProfiFenster::fenster();
  const fs::path ordner = fs::path(std::getenv("XDG_DATA_HOME")) / "programme";
  fs::create_directories(ordner);
  const std::string eigen = "QUBITS 2\nH 0\nCX 0 1\n";
  const std::string qasm = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\nh q[0];\ncx q[0], q[1];\n";
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"bell.txt", eigen}, {"bell.qasm", qasm}, {"zwei.qc", eigen}, {"bild.png", "\x89PNG\r\n"}})
    std::ofstream(ordner / name, std::ios::binary) << text;

  // Control+O in the Pro window; answers the open dialog once it is on screen.
  auto dialogOeffnen = [&]() -> GtkWindow* {
    EXPECT_TRUE(gui::tastatur(profi, "key --clearmodifiers ctrl+o"));
    GtkWindow* dialog = nullptr;
    gui::warteBis([&] {
      for (GtkWindow* w : gui::gtkFenster()) {
        const char* titel = gtk_window_get_title(w);
        if (gtk_widget_get_mapped(GTK_WIDGET(w)) && titel && std::string(titel) == "Programm öffnen") dialog = w;
      }
      return dialog != nullptr;
    });
    return dialog;
  };
  auto filterName = [](GtkFileFilter* f) { return std::string(f && gtk_file_filter_get_name(f) ? gtk_file_filter_get_name(f) : ""); };
  // Whether a filter lets the file in the folder through, as the dialog asks it (by name and content type).
  auto zeigt = [&](GtkFileFilter* f, const std::string& name) {
    GFile* datei = g_file_new_for_path((ordner / name).c_str());
    GFileInfo* info = g_file_query_info(datei, "standard::display-name,standard::content-type",
                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    const bool ja = info && gtk_filter_match(GTK_FILTER(f), info);
    if (info) g_object_unref(info);
    g_object_unref(datei);
    return ja;
  };
  // Types the path where the dialog takes a location and presses Enter.
  auto tippen = [&](GtkWindow* dialog, const fs::path& pfad) {
    ASSERT_TRUE(gui::fokus(dialog));
    ASSERT_TRUE(gui::tastatur(dialog, "type --delay 20 " + pfad.string()));
    gui::pumpen(300);
    ASSERT_TRUE(gui::tastatur(dialog, "key --clearmodifiers Return"));
  };

  GtkWindow* dialog = dialogOeffnen();
  ASSERT_NE(dialog, nullptr);
  auto* wahl = GTK_FILE_CHOOSER(dialog);
  GtkFileFilter* erster = gtk_file_chooser_get_filter(wahl);
  ASSERT_NE(erster, nullptr);
  // The dialog's filters in their order (the dialog holds them).
  auto filterListe = [&](GtkWindow* d) {
    std::vector<GtkFileFilter*> aus;
    GListModel* liste = gtk_file_chooser_get_filters(GTK_FILE_CHOOSER(d));
    for (guint i = 0; i < g_list_model_get_n_items(liste); ++i) {
      auto* f = GTK_FILE_FILTER(g_list_model_get_item(liste, i));
      aus.push_back(f);
      g_object_unref(f);
    }
    g_object_unref(liste);
    return aus;
  };
  std::vector<std::string> namen;
  for (GtkFileFilter* f : filterListe(dialog)) namen.push_back(filterName(f));
  ASSERT_FALSE(namen.empty());
  EXPECT_EQ(filterName(erster), namen.front());
  EXPECT_NE(std::find(namen.begin(), namen.end(), "Alle Dateien"), namen.end());
  for (const char* name : {"bell.txt", "bell.qasm", "zwei.qc"}) EXPECT_TRUE(zeigt(erster, name)) << name;
  EXPECT_FALSE(zeigt(erster, "bild.png"));
  // What the person sees: the folder with the programs in it.
  GFile* dort = g_file_new_for_path(ordner.c_str());
  gtk_file_chooser_set_current_folder(wahl, dort, nullptr);
  g_object_unref(dort);
  gui::pumpen(800);
  gui::bildschirmfoto("anwendung-oeffnen-dialog");

  // A .txt program's path typed: it opens in the editor as a native program.
  tippen(dialog, ordner / "bell.txt");
  EXPECT_TRUE(gui::warteBis([&] { return m.datei() == ordner / "bell.txt"; })) << "nothing opened";
  EXPECT_EQ(m.text(), eigen);
  EXPECT_EQ(m.format(), ProgrammFormat::eigen);
  EXPECT_TRUE(gui::warteBis([&] { return !gtk_widget_get_mapped(GTK_WIDGET(dialog)); }));

  // With "OpenQASM" chosen, the typed path of the .qc file opens all the same.
  dialog = dialogOeffnen();
  ASSERT_NE(dialog, nullptr);
  GtkFileFilter* nurQasm = nullptr;
  for (GtkFileFilter* f : filterListe(dialog))
    if (filterName(f) == "OpenQASM") nurQasm = f;
  ASSERT_NE(nurQasm, nullptr);
  gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), nurQasm);
  gui::pumpen(300);
  tippen(dialog, ordner / "zwei.qc");
  EXPECT_TRUE(gui::warteBis([&] { return m.datei() == ordner / "zwei.qc"; })) << "nothing opened";
  EXPECT_EQ(m.titel(), "zwei");
}
