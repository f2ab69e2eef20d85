// The engine's Lindblad model against an independent QuTiP implementation of the same physics
// (testdata/zuzazid/qutip_referenz.py): steady states and laser/dark evolution, element by element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "zuzazid/zuzazid_testhilfe.h"

namespace {

class QutipVergleich : public ::testing::TestWithParam<const char*> {};

TEST_P(QutipVergleich, DensityMatricesAgree) {
  const std::string job = std::string(PH_TESTDATA) + "/zuzazid/" + GetParam();
  const auto ref = zuzazid::test::python_json(std::string(PH_TESTDATA) + "/zuzazid/qutip_referenz.py", job);
  if (!ref) GTEST_SKIP() << "QuTiP not importable by /usr/bin/python3";
  const auto lauf = zuzazid::test::lauf(std::string(PH_STEINRECHNER) + " --threads 4", zuzazid::test::datei_lesen(job));
  ASSERT_EQ(lauf.status, 0) << lauf.fehler;
  const auto ergebnisse = nlohmann::json::parse(lauf.aus)["ergebnisse"];
  const auto& zustaende = (*ref)["zustaende"];
  ASSERT_EQ(ergebnisse.size(), zustaende.size());
  for (size_t z = 0; z < zustaende.size(); ++z) {
    for (const char* block : {"gg", "ee", "ss"}) {
      const auto& a = ergebnisse[z][block];
      const auto& b = zustaende[z][block];
      ASSERT_EQ(a.size(), b.size());
      double schlimmste = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        for (int t = 0; t < 2; ++t) {
          const double x = a[i][t], y = b[i][t];
          // Relative to the element, and for elements far below the state's scale (trace 1)
          // relative to 1e-3 of it.
          const double rel = std::fabs(x - y) / std::max(std::fabs(y), 1e-3);
          schlimmste = std::max(schlimmste, rel);
        }
      }
      EXPECT_LT(schlimmste, 1e-9) << GetParam() << " state " << z << " block " << block;
      char text[32];
      std::snprintf(text, sizeof text, "%.3g", schlimmste);
      RecordProperty(std::string("max_rel_") + std::to_string(z) + block, text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modelle, QutipVergleich,
                         ::testing::Values("lindblad_0G.job", "lindblad_500G.job", "lindblad_schraeg.job",
                                           "lindblad_kollektiv.job"));

}  // namespace
