/*
 * Checks the plain values behind the settings bar: the grouped shot texts, the positions in the
 * choice tables, and which texts the seed field reads as a number.
 */
#include "profi/views/einstellungen_modell.h"

#include <gtest/gtest.h>

namespace {

using namespace einstellungen_modell;

TEST(EinstellungenModell, FuenfSchussZahlenGruppiert) {
  auto de = schuesseTexte(Zahlform::aus("de_DE.UTF-8"));
  EXPECT_EQ(de, (std::array<std::string, 5>{"1.024", "2.048", "10.000", "100.000", "1.048.576"}));
  EXPECT_EQ(schuesseTexte(Zahlform::aus("en_US.UTF-8"))[4], "1,048,576");
  EXPECT_EQ(schuesseStelle(2048), 1u);
  EXPECT_EQ(schuesseStelle(1048576), 4u);
  // Only an exact match has a position; 5000 is not moved to a neighbouring choice.
  EXPECT_FALSE(schuesseStelle(5000));
}

// The pickers offer every precision and device once, in the order the job's words name them.
TEST(EinstellungenModell, CodesDerAuswahl) {
  // The order matters as much as the content, because the settings bar uses a control's position
  // directly as the index into these tables.
  EXPECT_EQ(Kern::wort(kGenau[0].wert), "exact");
  EXPECT_EQ(Kern::wort(kGenau[1].wert), "single");
  EXPECT_STREQ(kGenau[1].text, "einfach");
  EXPECT_EQ(Kern::wort(kGeraet[0].wert), "auto");
  EXPECT_EQ(Kern::wort(kGeraet[1].wert), "cpu");
  EXPECT_EQ(Kern::wort(kGeraet[2].wert), "gpu");
  EXPECT_STREQ(kGeraet[2].text, "Grafikchip");
  EXPECT_EQ(stelle(kGeraet, Kern::Geraet::prozessor), 1u);
  EXPECT_EQ(stelle(kGenau, Kern::Genauigkeit::einfach), 1u);
}

TEST(EinstellungenModell, Startwert) {
  struct Fall {
    const char* text;
    std::optional<int64_t> wert;
  } faelle[] = {
      {"42", 42},  {"0", 0},   {"-7", -7},   {" 12 ", 12},  {"+5", 5},
      {"abc", {}}, {"", {}},   {"1.000", {}}, {"1,5", {}},  {"12a", {}},
      {"++1", {}}, {"-", {}},  {"99999999999999999999", {}}, {"9223372036854775807", INT64_MAX},
  };
  // The text is streamed so that a failure names its row. {} stands for a refused text: twenty
  // nines exceed int64_t, while 9223372036854775807 just fits.
  for (const auto& f : faelle) EXPECT_EQ(startwertLesen(f.text), f.wert) << f.text;
  EXPECT_EQ(startwertText(-12345), "-12345");
}

}  // namespace
