#include "shell/loeschen.h"

#include <gtest/gtest.h>

namespace {

// The closing alert: "Gelöscht" only when nothing stayed; otherwise each path with its cause, and no more
// than ten paths by name.
TEST(LoeschenBericht, NamesWhatStaysAtMostTenByName) {
  EXPECT_EQ(loeschen::bericht({}),
            std::make_pair(std::string("Gelöscht"), std::string("Die gemerkten Angaben sind entfernt.")));

  std::vector<plattform::Geblieben> geblieben = {{"/platte/Tempo/letzter.json", "schreibgeschütztes Dateisystem"},
                                                 {"/heim/.config/phasenhof/vorgaben.ini", "keine Berechtigung"}};
  EXPECT_EQ(loeschen::bericht(geblieben),
            std::make_pair(std::string("Nicht alles gelöscht"),
                           std::string("Dies ließ sich nicht löschen und bleibt:\n"
                                       "„/platte/Tempo/letzter.json“ (schreibgeschütztes Dateisystem)\n"
                                       "„/heim/.config/phasenhof/vorgaben.ini“ (keine Berechtigung)\n\n"
                                       "Die übrigen gemerkten Angaben sind entfernt.")));

  geblieben.clear();
  for (int i = 1; i <= 12; ++i) geblieben.push_back({"/v/" + std::to_string(i) + ".json", "keine Berechtigung"});
  const std::string text = loeschen::bericht(geblieben).second;
  EXPECT_NE(text.find("„/v/10.json“ (keine Berechtigung)\nund 2 weitere\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("11.json"), std::string::npos) << text;
}

}  // namespace
