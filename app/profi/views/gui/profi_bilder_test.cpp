// What a person sees of the Pro window at its first size (1320 × 860) with a history of its own: a
// conditioned gate drawn after the measurement it depends on, message banners that keep their words whole,
// history rows and comparison candidates that keep their names, and the frequency page of a large run with
// a table of its own height and shares that tell the answers apart, pages that keep the panes where they
// are, a state page whose offer fits the pane, no state button for a noisy program, and program replacements
// without GTK warnings. Screenshots land
// in <build>/gui-bilder/profi-bild-*.png.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

#include "plattform/vorgaben.h"
#include "profi/beispiele.h"
#include "profi/profi.h"
#include "profi/views/ergebnis_bereich.h"
#include "profi/views/gui/ansicht_testhilfe.h"
#include "profi/views/meldungs_banner.h"
#include "profi/views/profi_ansicht.h"
#include "profi/views/seite_haeufig.h"
#include "profi/views/seite_vergleich.h"

namespace {

using ansicht_test::warteBis;

std::vector<Gtk::Label*> labels(Gtk::Widget& w) {
  std::vector<Gtk::Label*> alle;
  std::function<void(Gtk::Widget&)> gehe = [&](Gtk::Widget& x) {
    if (!x.get_mapped()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(&x)) alle.push_back(l);
    for (Gtk::Widget* k = x.get_first_child(); k; k = k->get_next_sibling()) gehe(*k);
  };
  gehe(w);
  return alle;
}

// The texts of the labels below `w` that are cut short on screen.
std::vector<std::string> gekuerzt(Gtk::Widget& w) {
  std::vector<std::string> aus;
  for (Gtk::Label* l : labels(w))
    if (pango_layout_is_ellipsized(l->get_layout()->gobj())) aus.push_back(l->get_text());
  return aus;
}

Lauf lauf(const std::string& titel, int64_t qubits, int64_t schuesse, int64_t sekunde) {
  Lauf l;
  l.titel = titel;
  l.format = ProgrammFormat::eigen;
  l.text = "QUBITS 2\nH 0\nCX 0 1\n";
  l.datum = plattform::Zeitpunkt{} + std::chrono::seconds(1'780'000'000 + sekunde);
  l.einstellungen.schuesse = schuesse;
  l.qubits = qubits;
  Rechenweg w;
  w.verfahren = "statevector";
  w.geraet = "cpu";
  w.genauigkeit = "exact";
  w.gesamt = 0.0123;
  l.weg = w;
  return l;
}

// Two Bell runs of one title and a large run: 16 qubits, 1,048,576 shots, the 4,096 most frequent answers
// kept, each about 16 times.
std::vector<Lauf> verlauf() {
  Lauf a = lauf("Bell-Paar", 2, 2048, 0), b = lauf("Bell-Paar", 2, 2048, 60);
  a.haeufig = {{"00", 1030}, {"11", 1018}};
  b.haeufig = {{"11", 1040}, {"00", 1008}};
  a.verschieden = b.verschieden = 2;
  Lauf gross = lauf("Zufall auf 16 Qubits", 16, 1'048'576, 120);
  int64_t summe = 0;
  for (int i = 0; i < 4096; ++i) {
    std::string s(16, '0');
    for (int k = 0; k < 16; ++k) s[15 - k] = ((i * 40503) >> k) & 1 ? '1' : '0';
    const int64_t n = 40 - i / 200;
    gross.haeufig.push_back({s, n});
    summe += n;
  }
  std::stable_sort(gross.haeufig.begin(), gross.haeufig.end(), [](const Eintrag& x, const Eintrag& y) {
    return x.anzahl != y.anzahl ? x.anzahl > y.anzahl : x.schluessel < y.schluessel;
  });
  gross.verschieden = 65536;
  gross.rest = 1'048'576 - summe;
  return {gross, b, a};
}

struct ProfiBilder : ::testing::Test {
  void SetUp() override {
    app = ansicht_test::anwendung();
    const char* c = std::getenv("XDG_CONFIG_HOME");
    vorgaben = std::make_unique<plattform::Vorgaben>(std::filesystem::path(c ? c : "/tmp") / "bilder.ini");
    ProfiDienste d = ProfiDienste::echt();
    d.laden = [] { return verlauf(); };
    d.sichern = [](const Lauf&) -> std::optional<std::string> { return std::nullopt; };
    d.entfernen = [](const plattform::Uuid&, std::vector<VerlaufAblage::EntfernteDatei>*) -> std::optional<std::string> {
      return std::nullopt;
    };
    m = std::make_unique<Profi>(*vorgaben, std::move(d));
    fenster = std::make_unique<Gtk::Window>();
    fenster->set_title("Phasenhof Profi");
    fenster->set_default_size(1320, 860);
    ansicht = Gtk::make_managed<ProfiAnsicht>(*m, *vorgaben);
    fenster->set_child(*ansicht);
    fenster->present();
    ASSERT_TRUE(warteBis([&] { return ansicht->get_width() >= 1100 && m->programm().qubits > 0; }));
    ansicht_test::pumpen(300);
  }
  void TearDown() override {
    if (fenster) fenster->destroy();
    ansicht_test::pumpen(50);
    fenster.reset();
    m.reset();
  }
  void waehle(size_t i) {
    m->setzeAuswahl(m->verlauf()[i].id);
    ansicht_test::pumpen(400);
  }

  Glib::RefPtr<Gtk::Application> app;
  std::unique_ptr<plattform::Vorgaben> vorgaben;
  std::unique_ptr<Profi> m;
  std::unique_ptr<Gtk::Window> fenster;
  ProfiAnsicht* ansicht = nullptr;
};

TEST_F(ProfiBilder, BedingtesGatterStehtNachSeinerMessung) {
  const auto& liste = Beispiele::liste();
  const auto b = std::find_if(liste.begin(), liste.end(),
                              [](const Beispiel& x) { return x.titel == "Messen mittendrin und bedingt drehen"; });
  ASSERT_NE(b, liste.end());
  m->setzen(b->text, b->format, b->titel, std::nullopt);
  ASSERT_TRUE(warteBis([&] { return m->text() == b->text && !m->programm().gatter.empty(); }));
  ansicht_test::pumpen(500);
  const Programmansicht& p = m->programm();
  for (const Gatter& g : p.gatter) {
    if (!g.bedingung) continue;
    for (const Gatter& mess : p.gatter) {
      if (mess.name == "M" && mess.bit == g.bedingung->bit && mess.id < g.id) {
        EXPECT_GT(g.spalte, mess.spalte) << g.name << " under b" << g.bedingung->bit;
      }
    }
  }
  ansicht_test::bildschirmfoto("profi-bild-bedingt");
}

TEST_F(ProfiBilder, MeldungenBrechenKeinWort) {
  MeldungsBanner* banner = nullptr;
  std::function<void(Gtk::Widget&)> suche = [&](Gtk::Widget& w) {
    if (auto* b = dynamic_cast<MeldungsBanner*>(&w)) banner = b;
    for (Gtk::Widget* k = w.get_first_child(); k; k = k->get_next_sibling()) suche(*k);
  };
  suche(*ansicht);
  ASSERT_NE(banner, nullptr);
  for (const auto& [text, neutral, name] :
       std::vector<std::tuple<std::string, bool, std::string>>{{"Abgebrochen.", true, "abgebrochen"},
                                                               {"Zeile 4: erwartet ';'", false, "zeile"}}) {
    m->melden(text, neutral);
    ASSERT_TRUE(warteBis([&] { return banner->get_mapped() && banner->text().get_width() > 0; }));
    EXPECT_TRUE(warteBis([&] { return pango_layout_get_line_count(banner->text().get_layout()->gobj()) == 1; }))
        << text;
    ansicht_test::bildschirmfoto("profi-bild-meldung-" + name);
  }
}

TEST_F(ProfiBilder, VerlaufUndVergleichZeigenNamenGanz) {
  waehle(1);
  ansicht->ergebnis().setzeSeite(profi::ansicht::ergebnis::Seite::vergleich);
  profi::ansicht::VergleichsAnsicht* vergleich = nullptr;
  ASSERT_TRUE(warteBis([&] {
    vergleich = dynamic_cast<profi::ansicht::VergleichsAnsicht*>(ansicht->ergebnis().seitenAnsicht());
    return vergleich && vergleich->get_mapped();
  }));
  vergleich->wahl().set_selected(1);  // the other Bell run
  // Once the pane has laid out the comparison, no name is cut short.
  EXPECT_TRUE(warteBis([&] { return gekuerzt(ansicht->verlauf()).empty() && gekuerzt(ansicht->ergebnis()).empty(); }));
  const std::vector<std::string> verlaufGekuerzt = gekuerzt(ansicht->verlauf());
  EXPECT_TRUE(verlaufGekuerzt.empty()) << verlaufGekuerzt.front();
  const std::vector<std::string> ergebnisGekuerzt = gekuerzt(ansicht->ergebnis());
  EXPECT_TRUE(ergebnisGekuerzt.empty()) << ergebnisGekuerzt.front();
  ansicht_test::bildschirmfoto("profi-bild-vergleich");
}

TEST_F(ProfiBilder, GrosserLaufHatPlatzUndUnterscheidbareAnteile) {
  waehle(0);
  ansicht->ergebnis().setzeSeite(profi::ansicht::ergebnis::Seite::haeufig);
  profi::ansicht::HaeufigkeitsAnsicht* seite = nullptr;
  ASSERT_TRUE(warteBis([&] {
    seite = dynamic_cast<profi::ansicht::HaeufigkeitsAnsicht*>(ansicht->ergebnis().seitenAnsicht());
    return seite && seite->get_mapped() && seite->tabelle().get_parent();
  }));
  Gtk::Widget* tabelle = seite->tabelle().get_parent();
  // The chart's limit follows the page's height a moment after the page is laid out.
  EXPECT_TRUE(warteBis([&] {
    return tabelle->get_height() * 3 >= seite->get_height() &&
           ansicht_test::sichtbareTexte(seite->tabelle()).find("0,00381") != std::string::npos;
  }));
  EXPECT_GE(tabelle->get_height() * 3, seite->get_height()) << tabelle->get_height() << " of " << seite->get_height();
  const std::string zellen = ansicht_test::sichtbareTexte(seite->tabelle());
  EXPECT_EQ(zellen.find("0,00 %"), std::string::npos);
  EXPECT_NE(zellen.find("0,00381"), std::string::npos) << zellen.substr(0, 400);
  ansicht_test::bildschirmfoto("profi-bild-haeufig");
}

TEST_F(ProfiBilder, SeitenwechselLaesstDieFensterteileStehen) {
  waehle(1);
  Gtk::Widget& ergebnis = ansicht->ergebnis();
  const int breite = ergebnis.get_width(), teiler = ansicht->rechts().get_position();
  using profi::ansicht::ergebnis::Seite;
  for (Seite seite : {Seite::erwartung, Seite::zustand, Seite::weg, Seite::vergleich, Seite::haeufig, Seite::zustand}) {
    ansicht->ergebnis().setzeSeite(seite);
    ansicht_test::pumpen(400);
    EXPECT_EQ(ergebnis.get_width(), breite) << static_cast<int>(seite);
    EXPECT_EQ(ansicht->rechts().get_position(), teiler) << static_cast<int>(seite);
  }
  ansicht_test::bildschirmfoto("profi-bild-zustand");
}

// The state page of a run whose state is not computed yet, chosen with a click on its page button: the offer's
// text wraps and every control of the results pane ("Zustand rechnen", "In den Editor", "Ausgeben") lies
// whole inside the pane, at the window's first size and at its smallest.
TEST_F(ProfiBilder, ZustandsSeitePasstInDenBereich) {
  waehle(1);
  Gtk::Widget& ergebnis = ansicht->ergebnis();
  auto gezeigt = [&](const std::function<bool(Gtk::Widget&)>& passt) {
    Gtk::Widget* gefunden = nullptr;
    std::function<void(Gtk::Widget&)> gehe = [&](Gtk::Widget& w) {
      if (!w.get_mapped() || gefunden) return;
      if (passt(w)) gefunden = &w;
      for (Gtk::Widget* k = w.get_first_child(); k; k = k->get_next_sibling()) gehe(*k);
    };
    gehe(ergebnis);
    return gefunden;
  };
  // A shown button by its text, or by its tooltip when it shows a symbol only.
  auto knopf = [&](const std::string& text) {
    return gezeigt([&](Gtk::Widget& w) {
      return (GTK_IS_BUTTON(w.gobj()) || GTK_IS_MENU_BUTTON(w.gobj())) &&
             (ansicht_test::sichtbareTexte(w) == text + "\n" || w.get_tooltip_text().raw() == text);
    });
  };
  // The page picker: a button per page where they fit, else a drop-down whose list offers "Zustand".
  if (Gtk::Widget* seitenKnopf = knopf("Zustand")) {
    ASSERT_TRUE(ansicht_test::klickeAuf(*seitenKnopf));
  } else {
    Gtk::Widget* liste = gezeigt([](Gtk::Widget& w) { return GTK_IS_DROP_DOWN(w.gobj()); });
    ASSERT_NE(liste, nullptr);
    ASSERT_TRUE(ansicht_test::klickeAuf(*liste));
    Gtk::Widget* eintrag = nullptr;
    ASSERT_TRUE(warteBis([&] {
      eintrag = gezeigt([&](Gtk::Widget& w) {
        auto* l = dynamic_cast<Gtk::Label*>(&w);
        return l && l->get_text() == "Zustand" && gtk_widget_get_ancestor(w.gobj(), GTK_TYPE_POPOVER);
      });
      return eintrag != nullptr;
    }));
    ASSERT_TRUE(ansicht_test::klickeAuf(*eintrag));
  }
  Gtk::Widget* rechnen = nullptr;
  ASSERT_TRUE(warteBis([&] { return (rechnen = knopf("Zustand rechnen")) != nullptr; }));
  auto* satz = dynamic_cast<Gtk::Label*>(gezeigt([](Gtk::Widget& w) {
    auto* l = dynamic_cast<Gtk::Label*>(&w);
    return l && l->get_text() == "Amplituden und Wahrscheinlichkeiten aller Basiszustände.";
  }));
  ASSERT_NE(satz, nullptr);

  // Each control's box in the pane's coordinates lies inside the pane; answers the ones that stick out.
  auto ausserhalb = [&] {
    std::string aus;
    for (const char* text : {"Zustand rechnen", "Programm und Einstellungen in den Editor laden", "Ausgeben"}) {
      Gtk::Widget* w = knopf(text);
      graphene_rect_t r;
      if (!w || !gtk_widget_compute_bounds(w->gobj(), ergebnis.gobj(), &r)) {
        aus += std::string(text) + " not shown; ";
        continue;
      }
      if (r.origin.x < 0 || r.origin.x + r.size.width > ergebnis.get_width() + 0.5)
        aus += std::string(text) + " at " + std::to_string(int(r.origin.x)) + " … " +
               std::to_string(int(r.origin.x + r.size.width)) + " of " + std::to_string(ergebnis.get_width()) + "; ";
    }
    graphene_rect_t s, k;
    if (gtk_widget_compute_bounds(GTK_WIDGET(satz->gobj()), ergebnis.gobj(), &s) &&
        gtk_widget_compute_bounds(rechnen->gobj(), ergebnis.gobj(), &k) && s.origin.x + s.size.width > k.origin.x)
      aus += "the text runs under the button; ";
    return aus;
  };
  ansicht_test::pumpen(300);
  EXPECT_EQ(fenster->get_width(), 1320);
  EXPECT_EQ(ausserhalb(), "");
  ansicht_test::bildschirmfoto("profi-bild-zustand-angebot");

  // The smallest window: its content's minimum width, the panes at theirs.
  GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(fenster->gobj()));
  ASSERT_EQ(ansicht_test::ausfuehren("xdotool windowsize " + std::to_string(gdk_x11_surface_get_xid(flaeche)) +
                                     " 1100 660"),
            0);
  ASSERT_TRUE(warteBis([&] { return fenster->get_width() == 1100; })) << fenster->get_width();
  ansicht_test::pumpen(500);
  EXPECT_EQ(ausserhalb(), "");
  // The text takes more than one line rather than pushing the button out.
  EXPECT_GT(pango_layout_get_line_count(satz->get_layout()->gobj()), 1) << ergebnis.get_width();
  ansicht_test::bildschirmfoto("profi-bild-zustand-angebot-schmal");
}

// A program with noise gets no state: the offer's button is grey and its tooltip says why.
TEST_F(ProfiBilder, RauschenBekommtKeinenZustandsKnopf) {
  Lauf l = m->verlauf()[1];
  m->aendern(l.id, [](Lauf& x) { x.text = "QUBITS 2\nX 0\nBITFLIP 0 0.1\nCX 0 1\n"; });
  waehle(1);
  ansicht->ergebnis().setzeSeite(profi::ansicht::ergebnis::Seite::zustand);
  Gtk::Button* knopf = nullptr;
  std::function<void(Gtk::Widget&)> suche = [&](Gtk::Widget& w) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_label() == "Zustand rechnen" && b->get_mapped()) knopf = b;
    for (Gtk::Widget* k = w.get_first_child(); k; k = k->get_next_sibling()) suche(*k);
  };
  ASSERT_TRUE(warteBis([&] {
    suche(ansicht->ergebnis());
    return knopf != nullptr;
  }));
  EXPECT_FALSE(knopf->get_sensitive());
  EXPECT_NE(knopf->get_tooltip_text().find("Rauschen"), std::string::npos);
}

// Replacing the program (an example, a loaded run) is one step to undo and makes GTK warn about nothing.
TEST_F(ProfiBilder, ProgrammErsetzenOhneWarnung) {
  static int warnungen = 0;
  g_log_set_writer_func(
      [](GLogLevelFlags stufe, const GLogField* felder, gsize n, gpointer) {
        for (gsize i = 0; i < n; ++i)
          if (std::string_view(felder[i].key) == "MESSAGE" && felder[i].length < 0 &&
              std::string_view(static_cast<const char*>(felder[i].value)).find("irreversible") != std::string_view::npos)
            ++warnungen;
        return g_log_writer_default(stufe, felder, n, nullptr);
      },
      nullptr, nullptr);
  for (size_t i : {1u, 2u, 4u}) {
    const Beispiel& b = Beispiele::liste().at(i);
    m->setzen(b.text, b.format, b.titel, std::nullopt);
    ASSERT_TRUE(warteBis([&] { return m->text() == b.text; }));
    ansicht_test::pumpen(100);
  }
  EXPECT_EQ(warnungen, 0);
}

}  // namespace
