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
  EXPECT_FALSE(schuesseStelle(5000));
}

TEST(EinstellungenModell, CodesDerAuswahl) {
  EXPECT_STREQ(kGenau[0].code, "exact");
  EXPECT_STREQ(kGenau[1].code, "single");
  EXPECT_STREQ(kGenau[1].text, "einfach");
  EXPECT_STREQ(kGeraet[0].code, "auto");
  EXPECT_STREQ(kGeraet[1].code, "cpu");
  EXPECT_STREQ(kGeraet[2].code, "gpu");
  EXPECT_STREQ(kGeraet[2].text, "Grafikchip");
  EXPECT_EQ(stelle(kGeraet, "cpu"), 1u);
  EXPECT_FALSE(stelle(kGeraet, "tpu"));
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
  for (const auto& f : faelle) EXPECT_EQ(startwertLesen(f.text), f.wert) << f.text;
  EXPECT_EQ(startwertText(-12345), "-12345");
}

}  // namespace
