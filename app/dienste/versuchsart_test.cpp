/*
 * Checks that experiment values and their preset strings map to each other in both directions, and
 * that input naming no known preset gives an empty result.
 */
#include "dienste/versuchsart.h"

#include <gtest/gtest.h>

namespace {

TEST(Versuchsart, EveryExperimentKeepsItsWireName) {
  for (Versuchsart art : {Versuchsart::flip, Versuchsart::coin, Versuchsart::undo, Versuchsart::bell,
                          Versuchsart::adder, Versuchsart::grover, Versuchsart::suche, Versuchsart::circuit,
                          Versuchsart::teilchenlabor, Versuchsart::wand}) {
    EXPECT_EQ(versuchsart(presetName(art)), art) << presetName(art);
  }
  // A round trip would also pass with two strings swapped in both directions, so two are pinned
  // literally.
  EXPECT_STREQ(presetName(Versuchsart::suche), "suche");
  EXPECT_STREQ(presetName(Versuchsart::circuit), "circuit");
}

TEST(Versuchsart, UnknownOrMalformedPresetsAreNone) {
  using nlohmann::json;
  EXPECT_FALSE(versuchsart("Flip"));
  EXPECT_FALSE(versuchsart(""));
  EXPECT_FALSE(versuchsartVon(json{{"preset", 3}}));
  EXPECT_FALSE(versuchsartVon(json::array({"flip"})));
  EXPECT_FALSE(versuchsartVon(json{{"qubits", 2}}));
  EXPECT_EQ(versuchsartVon(json{{"preset", "wand"}}), Versuchsart::wand);
}

}  // namespace
