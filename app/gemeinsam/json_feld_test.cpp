#include "gemeinsam/json_feld.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Every reader gives its default for a missing member, a member of another type and a holder that is no
// object; the rows are the values the readers part on.
TEST(JsonFeld, OnlyTheRightTypeReplacesTheDefault) {
  const json objekt = json::parse(R"({"ganz": 3, "bruch": -2.5, "gross": 18446744073709551615,
      "ja": true, "nein": false, "null": null, "wort": "drei", "leer": "", "liste": [1], "tief": {"x": 1}})");
  struct Fall {
    const char* schluessel;
    double zahl;
    bool wahr;
    std::optional<std::string> text;
  };
  const Fall faelle[] = {
      {"ganz", 3, true, std::nullopt},
      {"bruch", -2.5, true, std::nullopt},
      {"gross", 18446744073709551615.0, true, std::nullopt},
      {"ja", 7, true, std::nullopt},  // a Boolean is no number
      {"nein", 7, false, std::nullopt},
      {"null", 7, true, std::nullopt},
      {"wort", 7, true, "drei"},
      {"leer", 7, true, ""},
      {"liste", 7, true, std::nullopt},
      {"tief", 7, true, std::nullopt},
      {"fehlt", 7, true, std::nullopt},
      {"x", 7, true, std::nullopt},  // only the top level counts
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(gemeinsam::zahl(objekt, f.schluessel, 7), f.zahl) << f.schluessel;
    EXPECT_EQ(gemeinsam::wahr(objekt, f.schluessel, true), f.wahr) << f.schluessel;
    EXPECT_EQ(gemeinsam::text(objekt, f.schluessel), f.text) << f.schluessel;
    EXPECT_EQ(gemeinsam::feld(objekt, f.schluessel) != nullptr, objekt.contains(f.schluessel)) << f.schluessel;
  }
  EXPECT_EQ(gemeinsam::zahl(objekt, "wort"), 0.0);  // the default default
  EXPECT_EQ(gemeinsam::feld(objekt, "tief"), &objekt.at("tief"));
  // A holder that is no object has no members, not even for an array's or a string's reader.
  for (const json& kein : {json(), json::array({1, 2}), json("ganz"), json(3)}) {
    EXPECT_EQ(gemeinsam::feld(kein, "ganz"), nullptr);
    EXPECT_EQ(gemeinsam::zahl(kein, "ganz", 5), 5);
    EXPECT_FALSE(gemeinsam::wahr(kein, "ganz", false));
    EXPECT_EQ(gemeinsam::text(kein, "ganz"), std::nullopt);
  }
}

}  // namespace
