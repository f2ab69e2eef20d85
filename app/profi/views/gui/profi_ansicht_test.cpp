// The Pro window's root view in a real window on Xvfb, on a Pro model of its own with the real calculator:
// what a person sees at the start, typing, an error line, running and cancelling, the history list, the
// narrow settings bar, the stored panel page, undo of a loaded example, dropped files, the ruler beside a
// wrapped line and a start without the examples file. Screenshots land
// in <build>/gui-bilder/.
#include <fstream>
#include <iostream>

#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtksourceview/gtksource.h>

#include "plattform/ressourcen.h"
#include "plattform/vorgaben.h"
#include "profi/beispiele.h"
#include "profi/profi.h"
#include "profi/profi_testhilfe.h"
#include "profi/views/gui/ansicht_testhilfe.h"
#include "profi/views/profi_ansicht.h"

namespace {

using ansicht_test::warteBis;

using ansicht_test::sichtbareTexte;

bool zeigt(Gtk::Widget& w, const std::string& text) { return sichtbareTexte(w).find(text) != std::string::npos; }

std::filesystem::path ort() {
  const char* c = std::getenv("XDG_CONFIG_HOME");
  return c ? std::filesystem::path(c) : std::filesystem::temp_directory_path();
}

struct ProfiFensterTest : ::testing::Test {
  void SetUp() override {
    app = ansicht_test::anwendung();
    vorgaben = std::make_unique<plattform::Vorgaben>(ort() / "vorgaben-test.ini");
    oeffnen();
  }
  void TearDown() override { schliessen(); }

  // A window as the application makes it: 1320 × 860, the root view inside, the title from its signal.
  void oeffnen() {
    m = std::make_unique<Profi>(*vorgaben);
    fenster = std::make_unique<Gtk::Window>();
    fenster->set_title("Phasenhof Profi");
    fenster->set_default_size(breite, 860);
    ansicht = Gtk::make_managed<ProfiAnsicht>(*m, *vorgaben);
    ansicht->signalTitel().connect([this](const std::optional<std::filesystem::path>& datei, const std::string& t) {
      ++titelMeldungen;
      std::string titel = datei ? "Phasenhof Profi · " + datei->filename().string()
                          : t.empty() ? "Phasenhof Profi" : "Phasenhof Profi · " + t;
      fenster->set_title(titel);
    });
    fenster->set_child(*ansicht);
    fenster->present();
    ASSERT_TRUE(warteBis([&] { return ansicht->get_width() >= 1100 && m->programm().qubits > 0; }));
    ansicht_test::pumpen(300);
  }
  void schliessen() {
    if (fenster) fenster->destroy();
    ansicht_test::pumpen(50);
    fenster.reset();
    m.reset();
  }

  EditorBereich& bereich() { return ansicht->editor(); }
  CodeEditor& editor() { return bereich().editor(); }

  // Puts the X input focus on our window and the GTK focus on the text.
  void tippenVorbereiten() {
    ASSERT_TRUE(ansicht_test::fokus(*fenster));
    gtk_widget_grab_focus(GTK_WIDGET(editor().ansicht()));
    ansicht_test::pumpen(100);
  }
  // Types a text through the X server, as a person would.
  void tippen(const std::string& text) {
    size_t anfang = 0;
    while (anfang < text.size()) {
      size_t ende = text.find('\n', anfang);
      std::string zeile = text.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang);
      if (!zeile.empty()) {
        auto datei = ort() / "getippt.txt";
        std::ofstream(datei) << zeile;
        ASSERT_TRUE(ansicht_test::tastatur(*fenster, "type --delay 8 --file " + datei.string()));
      }
      if (ende == std::string::npos) break;
      ASSERT_TRUE(ansicht_test::tastatur(*fenster, "key Return"));
      anfang = ende + 1;
    }
    ansicht_test::pumpen(100);
  }
  void taste(const std::string& name) {
    ASSERT_TRUE(ansicht_test::tastatur(*fenster, "key --delay 20 " + name));
    ansicht_test::pumpen(100);
  }

  Glib::RefPtr<Gtk::Application> app;
  std::unique_ptr<plattform::Vorgaben> vorgaben;
  std::unique_ptr<Profi> m;
  std::unique_ptr<Gtk::Window> fenster;
  ProfiAnsicht* ansicht = nullptr;
  int titelMeldungen = 0;
  int breite = 1320;
};

TEST_F(ProfiFensterTest, ErsterBlick) {
  // The first example in the editor and its diagram below it; empty history and results.
  EXPECT_EQ(m->text(), Beispiele::liste().front().text);
  ASSERT_TRUE(warteBis([&] { return bereich().panel().inhalt() == "bild"; }));
  EXPECT_TRUE(zeigt(*ansicht, "Noch keine Läufe"));
  EXPECT_TRUE(zeigt(*ansicht, "Noch kein Ergebnis"));
  EXPECT_TRUE(zeigt(*ansicht, "Läufe bleiben im Verlauf, Antworten zum Sichern bis zum Beenden."));
  EXPECT_TRUE(zeigt(bereich().panel(), "2 Qubits · 2 Gatter · 2 Schritte")) << sichtbareTexte(bereich().panel());
  EXPECT_TRUE(bereich().panel().schaltbild().leinwand().get_mapped());
  EXPECT_EQ(bereich().panel().schaltbild().leinwand().get_width(), 158);  // H and CX; the final measurement is implied
  // Panes: the history at its ideal width, the others at least at their minimum.
  EXPECT_EQ(ansicht->verlauf().get_width(), 220);
  EXPECT_GE(bereich().get_width(), 480);
  EXPECT_GE(ansicht->ergebnis().get_width(), 380);
  // Nothing reported before the first change of title or file.
  EXPECT_EQ(titelMeldungen, 0);
  ansicht_test::bildschirmfoto("profi-start");
}

TEST_F(ProfiFensterTest, VerlaufHoechstensDreihundertzwanzig) {
  ansicht->set_position(400);
  EXPECT_TRUE(warteBis([&] { return ansicht->get_position() == 320; })) << ansicht->get_position();
  EXPECT_TRUE(warteBis([&] { return ansicht->verlauf().get_width() <= 320; })) << ansicht->verlauf().get_width();
  ansicht->set_position(100);
  EXPECT_TRUE(warteBis([&] { return ansicht->verlauf().get_width() >= 190; })) << ansicht->verlauf().get_width();
}

TEST_F(ProfiFensterTest, TippenFehlerzeileUndBanner) {
  tippenVorbereiten();
  taste("ctrl+a");
  tippen("OPENQASM 2.0;\nqreg q[2];\nfrob q[0];\nh q[1];\n");
  warteBis([&] { return m->text() == "OPENQASM 2.0;\nqreg q[2];\nfrob q[0];\nh q[1];\n"; });
  ASSERT_EQ(m->text(), "OPENQASM 2.0;\nqreg q[2];\nfrob q[0];\nh q[1];\n");
  ASSERT_TRUE(warteBis([&] { return bereich().panel().inhalt() == "fehler"; }));
  EXPECT_TRUE(zeigt(bereich().panel(), "Noch nicht lesbar: "));
  ansicht_test::bildschirmfoto("profi-getippt-unlesbar");

  // Compute: the preparation refuses line 3; the banner says why, line 3 turns red in text and ruler.
  bereich().leiste().rechnen().activate();
  ASSERT_TRUE(warteBis([&] { return !m->laeuft() && m->meldung().has_value(); }));
  EXPECT_EQ(m->fehlerZeile(), 3);
  EXPECT_TRUE(bereich().banner().get_mapped());
  EXPECT_EQ(bereich().banner().text().get_text().raw(), *m->meldung());
  EXPECT_TRUE(bereich().banner().has_css_class("fehler"));
  EXPECT_TRUE(editor().zeileMarkiert(2));
  EXPECT_FALSE(editor().zeileMarkiert(1));
  EXPECT_EQ(editor().linealText(2), "3 (rot)");
  EXPECT_EQ(editor().linealText(1), "2");
  EXPECT_EQ(editor().linealText(4), "");  // the empty line after the final break
  ansicht_test::pumpen(300);
  ansicht_test::bildschirmfoto("profi-fehlerzeile");

  // The next keystroke clears the mark; the banner stays.
  tippenVorbereiten();
  taste("ctrl+End");
  tippen("x");
  ASSERT_TRUE(warteBis([&] { return !m->fehlerZeile(); }));
  EXPECT_FALSE(editor().zeileMarkiert(2));
  EXPECT_EQ(editor().linealText(2), "3");
  EXPECT_TRUE(bereich().banner().get_mapped());
  // Closing the banner clears the message.
  bereich().banner().schliessen().activate();
  ASSERT_TRUE(warteBis([&] { return !m->meldung(); }));
  EXPECT_FALSE(bereich().banner().get_visible());
}

TEST_F(ProfiFensterTest, FenstertitelFolgtJedemTastendruck) {
  ASSERT_TRUE(ansicht_test::fokus(*fenster));
  bereich().titel().grab_focus();
  taste("ctrl+a");
  taste("BackSpace");
  int vorher = titelMeldungen;
  tippen("Kette");
  EXPECT_TRUE(warteBis([&] { return m->titel() == "Kette"; })) << m->titel();
  EXPECT_EQ(titelMeldungen - vorher, 5);
  EXPECT_EQ(fenster->get_title().raw(), "Phasenhof Profi · Kette");
  // Assigning the title it already has changes nothing.
  m->setzeTitel("Kette");
  EXPECT_EQ(titelMeldungen - vorher, 5);
  ansicht_test::bildschirmfoto("profi-titel");
}

TEST_F(ProfiFensterTest, RechnenVerlaufUndAbbrechen) {
  // Watch the bar the moment a computation starts.
  bool rechnenAus = false, balkenDa = false, abbrechenDa = false;
  m->signal_laeuft_changed().connect([&] {
    if (!m->laeuft()) return;
    rechnenAus = !bereich().leiste().rechnen().get_sensitive();
    balkenDa = bereich().leiste().balken().get_visible();
    abbrechenDa = bereich().leiste().abbrechen().get_visible();
  });
  bereich().leiste().rechnen().activate();
  ASSERT_TRUE(warteBis([&] { return !m->laeuft() && m->verlauf().size() == 1; }, 60000));
  EXPECT_TRUE(rechnenAus);
  EXPECT_TRUE(balkenDa);
  EXPECT_TRUE(abbrechenDa);
  EXPECT_TRUE(bereich().leiste().rechnen().get_sensitive());
  EXPECT_FALSE(bereich().leiste().balken().get_visible());
  // The new run is the selected row.
  auto* zeile = dynamic_cast<VerlaufZeile*>(ansicht->verlauf().liste().get_selected_row());
  ASSERT_NE(zeile, nullptr);
  EXPECT_EQ(zeile->id(), m->verlauf().front().id);
  EXPECT_EQ(m->auswahl(), m->verlauf().front().id);
  EXPECT_NE(zeile->texte().find("Bell-Paar\n2 Qubits · 2.048 Schüsse · "), std::string::npos) << zeile->texte();
  ansicht_test::bildschirmfoto("profi-ein-lauf");

  // A long run (one that outlasts the way to the cancel on any machine), cancelled while it runs: the
  // neutral banner "Abgebrochen.".
  profi_test::langerLauf(*m, "Lang");
  EXPECT_EQ(m->einstellungen().geraet, Kern::Geraet::automatisch);
  bereich().leiste().rechnen().activate();
  ASSERT_TRUE(warteBis([&] { return m->laeuft(); }));
  EXPECT_TRUE(warteBis([&] { return bereich().leiste().abbrechen().get_mapped(); }));
  // The run shown so far stays with the running row under its header; no export while it runs.
  EXPECT_EQ(ansicht->ergebnis().gesicht(), profi::ansicht::ergebnis::Gesicht::lauf);
  EXPECT_TRUE(warteBis([&] { return zeigt(ansicht->ergebnis(), "Rechnet …"); }));
  EXPECT_TRUE(zeigt(ansicht->ergebnis(), "Bell-Paar"));
  ansicht_test::pumpen(300);  // painted for the picture
  ansicht_test::bildschirmfoto("profi-rechnet");
  bereich().leiste().abbrechen().activate();
  ASSERT_TRUE(warteBis([&] { return !m->laeuft(); }, 60000));
  EXPECT_EQ(m->meldung(), "Abgebrochen.");
  EXPECT_TRUE(m->meldungNeutral());
  EXPECT_TRUE(bereich().banner().has_css_class("neutral"));
  EXPECT_EQ(m->verlauf().size(), 1u);
  ansicht_test::pumpen(200);
  ansicht_test::bildschirmfoto("profi-abgebrochen");
}

TEST_F(ProfiFensterTest, VerlaufMenueLadenUndLoeschen) {
  bereich().leiste().rechnen().activate();
  ASSERT_TRUE(warteBis([&] { return !m->laeuft() && m->verlauf().size() == 1; }, 60000));
  m->setzen("QUBITS 1\nX 0\n", ProgrammFormat::eigen, "Eins", std::nullopt);
  bereich().leiste().rechnen().activate();
  ASSERT_TRUE(warteBis([&] { return !m->laeuft() && m->verlauf().size() == 2; }, 60000));
  auto bell = m->verlauf()[1];
  // Clicking a row selects the run.
  ASSERT_TRUE(ansicht_test::klickeAuf(*ansicht->verlauf().liste().get_row_at_index(1)));
  ASSERT_TRUE(warteBis([&] { return m->auswahl() == bell.id; }));
  // The context menu of one run, and loading it back into the editor.
  ansicht->verlauf().menueOeffnen({bell.id}, 20, 60);
  ansicht_test::pumpen(300);
  auto modell = ansicht->verlauf().menue().get_menu_model();
  ASSERT_TRUE(modell);
  ASSERT_EQ(modell->get_n_items(), 2);
  ansicht_test::bildschirmfoto("profi-verlauf-menue");
  ansicht->verlauf().menue().popdown();
  ansicht->verlauf().activate_action("verlauf.laden");
  EXPECT_EQ(m->titel(), "Bell-Paar");
  EXPECT_EQ(m->text(), bell.text);
  // The Delete key removes the run the user selected; the newest remaining one is selected, but Delete
  // leaves it alone until the user selects it.
  ASSERT_TRUE(ansicht_test::fokus(*fenster));
  ASSERT_TRUE(ansicht_test::klickeAuf(*ansicht->verlauf().liste().get_row_at_index(1)));
  taste("Delete");
  ASSERT_TRUE(warteBis([&] { return m->verlauf().size() == 1; }));
  EXPECT_EQ(m->auswahl(), m->verlauf().front().id);
  EXPECT_NE(ansicht->verlauf().liste().get_selected_row(), nullptr);
  taste("Delete");
  ansicht_test::pumpen(300);
  EXPECT_EQ(m->verlauf().size(), 1u);
  ASSERT_TRUE(ansicht_test::klickeAuf(*ansicht->verlauf().liste().get_row_at_index(0)));
  taste("Delete");
  ASSERT_TRUE(warteBis([&] { return m->verlauf().empty(); }));
  EXPECT_FALSE(m->auswahl());
  EXPECT_TRUE(zeigt(*ansicht, "Noch keine Läufe"));
}

TEST_F(ProfiFensterTest, SchmalZweiZeilenBreitEine) {
  // The one row needs more than a 1320 px window leaves the editor: a wide window.
  schliessen();
  breite = 1800;
  oeffnen();
  auto& reihe = bereich().leiste().einstellungen();
  ansicht->rechts().set_position(2000);  // the editor as wide as the results allow
  ASSERT_TRUE(warteBis([&] { return reihe.get_width() > 800; }));
  ansicht_test::pumpen(200);
  EXPECT_EQ(reihe.gewaehlt(), 0u);
  ansicht_test::bildschirmfoto("profi-einstellungen-breit");
  ansicht->rechts().set_position(480);
  ASSERT_TRUE(warteBis([&] { return reihe.gewaehlt() == 1; }));
  ansicht_test::pumpen(200);
  ansicht_test::bildschirmfoto("profi-einstellungen-schmal");
  EXPECT_LE(bereich().get_width(), 530);
}

TEST_F(ProfiFensterTest, EinstellungenUndStartwert) {
  auto& reihe = bereich().leiste().einstellungen();
  auto* anordnung = reihe.gewaehlteAnordnung();
  ASSERT_NE(anordnung, nullptr);
  // The seed field of the shown arrangement.
  std::function<Gtk::Entry*(Gtk::Widget&)> feld = [&](Gtk::Widget& w) -> Gtk::Entry* {
    if (auto* e = dynamic_cast<SchuesseUndStart*>(&w)) return &e->startwert();
    for (auto* k = w.get_first_child(); k; k = k->get_next_sibling())
      if (auto* e = feld(*k)) return e;
    return nullptr;
  };
  Gtk::Entry* start = feld(*anordnung);
  ASSERT_NE(start, nullptr);
  start->set_text("-12");
  EXPECT_EQ(m->einstellungen().startwert, -12);
  start->set_text("abc");
  EXPECT_EQ(m->einstellungen().startwert, -12);
  start->set_text("77");
  EXPECT_EQ(m->einstellungen().startwert, 77);
  Einstellungen e = m->einstellungen();
  e.schuesse = 1048576;
  e.geraet = Kern::Geraet::grafikchip;
  e.genau = Kern::Genauigkeit::einfach;
  m->setzeEinstellungen(e);
  ansicht_test::pumpen(100);
  ansicht_test::bildschirmfoto("profi-einstellungen");
  // Both arrangements follow the model.
  EXPECT_EQ(m->einstellungen().startwert, 77);
  EXPECT_EQ(sichtbareTexte(*anordnung).find("Schüsse") != std::string::npos, true);
}

TEST_F(ProfiFensterTest, InWortenUeberlebtDenNeustart) {
  auto& panel = bereich().panel();
  EXPECT_EQ(panel.seite(), panel_modell::Seite::bild);
  EXPECT_TRUE(panel.knopf(panel_modell::Seite::bild).get_active());
  panel.knopf(panel_modell::Seite::worte).set_active(true);
  EXPECT_EQ(panel.inhalt(), "worte");
  EXPECT_EQ(vorgaben->text("profiPanel"), "worte");
  auto zeilen = panel.worte().zeilen();
  ASSERT_FALSE(zeilen.empty());
  EXPECT_EQ(zeilen.back(), "Zum Schluss: alle 2 Qubits messen, 2.048-mal.");
  // The shot count reaches the last line at once.
  Einstellungen e = m->einstellungen();
  e.schuesse = 10000;
  m->setzeEinstellungen(e);
  EXPECT_EQ(panel.worte().zeilen().back(), "Zum Schluss: alle 2 Qubits messen, 10.000-mal.");
  ansicht_test::bildschirmfoto("profi-in-worten");

  schliessen();
  oeffnen();
  EXPECT_EQ(bereich().panel().seite(), panel_modell::Seite::worte);
  EXPECT_TRUE(bereich().panel().knopf(panel_modell::Seite::worte).get_active());
  ASSERT_TRUE(warteBis([&] { return bereich().panel().inhalt() == "worte"; }));
}

TEST_F(ProfiFensterTest, EinUndoVorDemBeispiel) {
  ASSERT_GE(Beispiele::liste().size(), 2u);
  std::string vorher = m->text();
  bereich().beispielLaden(1);
  EXPECT_EQ(m->text(), Beispiele::liste()[1].text);
  EXPECT_EQ(editor().text(), Beispiele::liste()[1].text);
  EXPECT_EQ(m->titel(), Beispiele::liste()[1].titel);
  EXPECT_EQ(fenster->get_title().raw(), "Phasenhof Profi · " + Beispiele::liste()[1].titel);
  tippenVorbereiten();
  taste("ctrl+z");
  ASSERT_TRUE(warteBis([&] { return m->text() == vorher; }));
  EXPECT_EQ(editor().text(), vorher);
  // The start text itself is no step to undo.
  EXPECT_FALSE(gtk_text_buffer_get_can_undo(GTK_TEXT_BUFFER(editor().puffer())));
}

TEST_F(ProfiFensterTest, FehlermarkeNichtImUndo) {
  EXPECT_FALSE(gtk_text_buffer_get_can_undo(GTK_TEXT_BUFFER(editor().puffer())));
  m->setzeFehlerZeile(3);
  EXPECT_TRUE(editor().zeileMarkiert(2));
  m->setzeFehlerZeile(99);
  EXPECT_TRUE(editor().zeileMarkiert(6));
  m->setzeFehlerZeile(std::nullopt);
  EXPECT_FALSE(gtk_text_buffer_get_can_undo(GTK_TEXT_BUFFER(editor().puffer())));
}

TEST_F(ProfiFensterTest, HilfeNachDerPause) {
  tippenVorbereiten();
  taste("ctrl+a");
  tippen("OPENQASM 2.0;\nqreg q[1];\n  h q[0];\n");
  // 0.4 s after the last keystroke the table knows line 3.
  ASSERT_TRUE(warteBis([&] { return editor().hilfeBei(2, 2).substr(0, 10) == "Hadamard: "; }));
  EXPECT_EQ(editor().hilfeBei(2, 2).substr(0, 10), "Hadamard: ");
  EXPECT_EQ(editor().hilfeBei(2, 0), "");
}

TEST_F(ProfiFensterTest, AbgelegteDateien) {
  auto ordner = ort() / "ablage";
  std::filesystem::create_directories(ordner);
  std::ofstream(ordner / "bell.QASM") << "OPENQASM 2.0;\nqreg q[1];\nx q[0];\n";
  std::ofstream(ordner / "b.qasm") << "OPENQASM 2.0;\nqreg q[3];\n";
  std::ofstream(ordner / "a.png") << "png";
  auto ablegen = [&](std::vector<std::filesystem::path> pfade) {
    GSList* liste = nullptr;
    for (auto it = pfade.rbegin(); it != pfade.rend(); ++it) liste = g_slist_prepend(liste, g_file_new_for_path(it->c_str()));
    GdkFileList* dateien = gdk_file_list_new_from_list(liste);
    g_slist_free_full(liste, g_object_unref);
    GValue wert = G_VALUE_INIT;
    g_value_init(&wert, GDK_TYPE_FILE_LIST);
    g_value_take_boxed(&wert, dateien);
    gboolean angenommen = FALSE;
    g_signal_emit_by_name(editor().ablage()->gobj(), "drop", &wert, 10.0, 10.0, &angenommen);
    g_value_unset(&wert);
    return angenommen == TRUE;
  };
  std::string vorher = m->text();
  EXPECT_FALSE(ablegen({ordner / "a.png", ordner / "b.qasm"}));
  EXPECT_EQ(m->text(), vorher);
  EXPECT_FALSE(m->datei());
  EXPECT_TRUE(ablegen({ordner / "bell.QASM"}));
  EXPECT_EQ(m->text(), "OPENQASM 2.0;\nqreg q[1];\nx q[0];\n");
  EXPECT_EQ(m->datei(), ordner / "bell.QASM");
  EXPECT_EQ(m->titel(), "bell");
  EXPECT_EQ(fenster->get_title().raw(), "Phasenhof Profi · bell.QASM");
}

TEST_F(ProfiFensterTest, UmschreibenHinweisFolgtDemFormat) {
  EXPECT_EQ(bereich().umschreiben().get_tooltip_text().raw(), "In das Phasenhof-Format umschreiben");
  bereich().formatKnopf(ProgrammFormat::eigen).set_active(true);
  EXPECT_EQ(m->format(), ProgrammFormat::eigen);
  EXPECT_EQ(bereich().umschreiben().get_tooltip_text().raw(), "In OpenQASM umschreiben");
  EXPECT_EQ(bereich().beispiele().get_menu_model()->get_n_items(), static_cast<int>(Beispiele::liste().size()));
}

}  // namespace

namespace {

TEST_F(ProfiFensterTest, SuchleisteMitStrgF) {
  tippenVorbereiten();
  taste("ctrl+f");
  ASSERT_TRUE(warteBis([&] { return editor().suche().get_search_mode(); }));
  tippen("cx");
  GtkTextIter a, e;
  ASSERT_TRUE(warteBis([&] {
    return gtk_text_buffer_get_selection_bounds(GTK_TEXT_BUFFER(editor().puffer()), &a, &e);
  }));
  gchar* gewaehlt = gtk_text_iter_get_text(&a, &e);
  EXPECT_STREQ(gewaehlt, "cx");
  g_free(gewaehlt);
  ansicht_test::bildschirmfoto("profi-suche");
  taste("Escape");
  EXPECT_TRUE(warteBis([&] { return !editor().suche().get_search_mode(); }));
}

}  // namespace

namespace {

// How many pixels of a column band of the editor differ clearly from its background: ink of the ruler's
// numbers. The editor is rendered as it draws itself now (its paintable), in widget coordinates.
struct Tinte {
  int breite = 0, hoehe = 0, zeile = 0;
  std::vector<uint8_t> punkte;  // B, G, R, A per pixel
  int in(int x0, int x1, int y0, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(hoehe, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(breite, x1); ++x) {
        const uint8_t* p = &punkte[size_t(y) * zeile + size_t(x) * 4];
        if (p[0] + p[1] + p[2] < 3 * 225) ++n;
      }
    return n;
  }
};

Tinte gemalt(GtkWidget* w) {
  Tinte t;
  t.breite = gtk_widget_get_width(w);
  t.hoehe = gtk_widget_get_height(w);
  GdkPaintable* bild = gtk_widget_paintable_new(w);
  GtkSnapshot* s = gtk_snapshot_new();
  gdk_paintable_snapshot(bild, s, t.breite, t.hoehe);
  GskRenderNode* knoten = gtk_snapshot_free_to_node(s);
  g_object_unref(bild);
  if (!knoten) return Tinte();  // nothing drawn yet
  graphene_rect_t rahmen = GRAPHENE_RECT_INIT(0, 0, float(t.breite), float(t.hoehe));
  GskRenderer* maler = gtk_native_get_renderer(gtk_widget_get_native(w));
  GdkTexture* textur = maler && t.breite > 0 && t.hoehe > 0 ? gsk_renderer_render_texture(maler, knoten, &rahmen) : nullptr;
  gsk_render_node_unref(knoten);
  if (!textur) return Tinte();
  t.zeile = gdk_texture_get_width(textur) * 4;
  t.breite = gdk_texture_get_width(textur);
  t.hoehe = gdk_texture_get_height(textur);
  t.punkte.resize(size_t(t.zeile) * t.hoehe);
  gdk_texture_download(textur, t.punkte.data(), t.zeile);
  g_object_unref(textur);
  return t;
}

TEST_F(ProfiFensterTest, LinealZaehltUmbrocheneZeilenEinmal) {
  // Line 2 wraps onto several rows: it gets one number, at its first row; line 3 gets the next.
  std::string lang = "// ";
  for (int i = 0; i < 60; ++i) lang += "umbrochen ";
  m->setzen("H 0\n" + lang + "\nX 1\n", ProgrammFormat::eigen, "Umbruch", std::nullopt);
  GtkTextView* tv = GTK_TEXT_VIEW(editor().ansicht());
  int y[3], h[3], reihe = 0, lineal = 0;
  Tinte t;
  // Where lines 1 to 3 lie and what the view paints: read again until the view has laid out the new text
  // (it does so while the main loop is idle, and the ruler follows) or the time is up.
  const auto lesen = [&] {
    for (int z = 0; z < 3; ++z) {
      GtkTextIter it;
      gtk_text_buffer_get_iter_at_line(GTK_TEXT_BUFFER(editor().puffer()), &it, z);
      gtk_text_view_get_line_yrange(tv, &it, &y[z], &h[z]);
      int wx = 0;
      gtk_text_view_buffer_to_window_coords(tv, GTK_TEXT_WINDOW_WIDGET, 0, y[z], &wx, &y[z]);
    }
    reihe = h[0];
    lineal = gtk_widget_get_width(GTK_WIDGET(editor().lineal()));
    if (!(reihe > 0 && h[1] >= 3 * reihe && h[2] == reihe && editor().linealText(0) == "1" &&
          editor().linealText(1) == "2" && editor().linealText(2) == "3" && lineal >= 30)) {
      return false;
    }
    t = gemalt(GTK_WIDGET(editor().ansicht()));
    return t.hoehe > y[2] + reihe && t.in(0, lineal, y[0], y[0] + reihe) > 5 && t.in(0, lineal, y[1], y[1] + reihe) > 5 &&
           t.in(0, lineal, y[1] + reihe, y[1] + h[1]) == 0 && t.in(0, lineal, y[2], y[2] + reihe) > 5;
  };
  warteBis(lesen);
  ASSERT_GT(reihe, 0);
  ASSERT_GE(h[1], 3 * reihe) << "line 2 does not wrap";
  EXPECT_EQ(h[2], reihe);
  EXPECT_EQ(editor().linealText(0), "1");
  EXPECT_EQ(editor().linealText(1), "2");
  EXPECT_EQ(editor().linealText(2), "3");
  ASSERT_GE(lineal, 30);
  ASSERT_GT(t.hoehe, y[2] + reihe);
  // The ruler's column: numbers at the first rows of lines 1, 2 and 3, nothing beside the wrapped rows.
  EXPECT_GT(t.in(0, lineal, y[0], y[0] + reihe), 5);
  EXPECT_GT(t.in(0, lineal, y[1], y[1] + reihe), 5);
  EXPECT_EQ(t.in(0, lineal, y[1] + reihe, y[1] + h[1]), 0);
  EXPECT_GT(t.in(0, lineal, y[2], y[2] + reihe), 5);
  ansicht_test::bildschirmfoto("profi-lineal-umbruch");
}

// Started as a copy of this program in a folder without the shipped data: the examples file is missing.
TEST_F(ProfiFensterTest, OhneBeispieldateiNurDasBellPaar) {
  if (std::getenv("PH_TEST_OHNE_DATEN")) {
    // A first start: no working copy stored.
    schliessen();
    vorgaben = std::make_unique<plattform::Vorgaben>(ort() / "vorgaben-ohne-daten.ini");
    oeffnen();
    ASSERT_FALSE(std::filesystem::exists(plattform::ressource("profi-beispiele.json")));
    ASSERT_EQ(Beispiele::liste().size(), 1u);
    EXPECT_EQ(Beispiele::liste().front().titel, "Bell-Paar");
    EXPECT_EQ(Beispiele::liste().front().format, ProgrammFormat::qasm);
    // The editor starts with it; the menu holds it alone.
    EXPECT_EQ(m->text(), Beispiele::liste().front().text);
    EXPECT_EQ(m->titel(), "Bell-Paar");
    auto menue = bereich().beispiele().get_menu_model();
    ASSERT_EQ(menue->get_n_items(), 1);
    gchar* titel = nullptr;
    ASSERT_TRUE(g_menu_model_get_item_attribute(menue->gobj(), 0, "label", "s", &titel));
    EXPECT_STREQ(titel, "Bell-Paar");
    g_free(titel);
    ASSERT_TRUE(warteBis([&] { return bereich().panel().inhalt() == "bild"; }));
    EXPECT_TRUE(zeigt(bereich().panel(), "2 Qubits · 2 Gatter · 2 Schritte")) << sichtbareTexte(bereich().panel());
    bereich().beispiele().popup();
    ansicht_test::pumpen(300);
    ansicht_test::bildschirmfoto("profi-ohne-beispieldatei");
    bereich().beispiele().popdown();
    return;
  }
  // The copy finds ../share/phasenhof beside itself, which it does not have.
  const std::filesystem::path ordner = ort() / "ohne-daten" / "tests";
  std::filesystem::create_directories(ordner);
  const std::filesystem::path kopie = ordner / "profi_ansicht_test";
  std::filesystem::copy_file("/proc/self/exe", kopie, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(kopie, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  ASSERT_TRUE(std::filesystem::exists(plattform::ressource("profi-beispiele.json")));
  schliessen();
  EXPECT_EQ(ansicht_test::ausfuehren("env PH_TEST_OHNE_DATEN=1 " + kopie.string() +
                                         " --gtest_filter=ProfiFensterTest.OhneBeispieldateiNurDasBellPaar",
                                     120000),
            0);
}

}  // namespace
