// The Pro window on a fresh machine, whose locale (C.UTF-8) names no language: the whole application started
// under it, the Bell example computed with Control+R, and every number and date the window shows in German:
// the frequencies' percentages ("51,17 %", not "51.17%"), the grouped shot count and the history's date.
#include <regex>

#include <gtest/gtest.h>
#include <gtkmm/listbox.h>

#include "ansicht_testhilfe.h"
#include "gui_testhilfe.h"
#include "plattform/umgebung_testhilfe.h"
#include "profi/profi.h"
#include "profi/views/profi_ansicht.h"
#include "profi/views/seite_haeufig.h"
#include "profi/views/verlauf_liste.h"
#include "shell/profi_fenster.h"

namespace {

using ansicht_test::sichtbareTexte;

struct OhneSprache : gui::Hauptfenster {
  void SetUp() override {
    // Before GTK reads them: the application's first start takes the locale from here.
    using plattform::testhilfe::umgebung;
    ASSERT_TRUE(umgebung("LANG", "C.UTF-8"));
    ASSERT_TRUE(umgebung("LC_ALL", "C.UTF-8"));
    ASSERT_TRUE(umgebung("TZ", "UTC"));
    gui::Hauptfenster::SetUp();
  }
};

TEST_F(OhneSprache, PercentagesCountsAndDatesAreGerman) {
  ASSERT_TRUE(gui::tastatur(*steuerung->fenster(), "key --clearmodifiers ctrl+2"));
  ASSERT_TRUE(gui::warteBis([] { return ProfiFenster::istVorne(); }));
  auto* ansicht = dynamic_cast<ProfiAnsicht*>(
      gui::finde(*ProfiFenster::fenster(), [](Gtk::Widget& w) { return dynamic_cast<ProfiAnsicht*>(&w) != nullptr; }));
  ASSERT_NE(ansicht, nullptr);
  Profi& m = Profi::shared();
  ASSERT_TRUE(gui::warteBis([&] { return ansicht->get_width() >= 1100 && m.programm().qubits > 0; }));
  gui::pumpen(300);
  ASSERT_TRUE(gui::tastatur(*ProfiFenster::fenster(), "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(gui::warteBis([&] { return !m.laeuft() && m.verlauf().size() == 1 && m.gewaehlt(); }, 60000));

  profi::ansicht::ErgebnisBereich& ergebnis = ansicht->ergebnis();
  auto* haeufig = dynamic_cast<profi::ansicht::HaeufigkeitsAnsicht*>(ergebnis.seitenAnsicht());
  ASSERT_NE(haeufig, nullptr);
  // Both answers of the pair, each with its share.
  const std::regex deutsch("\\d+,\\d\\d\u00a0%");
  std::string texte;
  ASSERT_TRUE(gui::warteBis([&] {
    texte = sichtbareTexte(ergebnis);
    return std::distance(std::sregex_iterator(texte.begin(), texte.end(), deutsch), std::sregex_iterator()) >= 2;
  })) << texte;
  EXPECT_FALSE(std::regex_search(texte, std::regex("\\d\\.\\d\\d%"))) << texte;
  EXPECT_NE(texte.find(" 2.048 Schüsse"), std::string::npos) << texte;

  auto* zeile = dynamic_cast<VerlaufZeile*>(ansicht->verlauf().liste().get_row_at_index(0));
  ASSERT_NE(zeile, nullptr);
  const std::string verlauf = zeile->texte();
  EXPECT_TRUE(std::regex_search(verlauf, std::regex("\n\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d$"))) << verlauf;
  EXPECT_NE(verlauf.find("2.048 Schüsse"), std::string::npos) << verlauf;
  gui::pumpen(1000);
  gui::bildschirmfoto("profi-c-utf8");
}

}  // namespace
