// Under the user's German locale (glibmm makes it the global C++ and C locale), library answers still
// parse and records still write a decimal point. Its own test program, because the locale is process-wide.
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>

#include "kern/kern.h"
#include "profi/lauf_json.h"

namespace {

TEST(Gebietsschema, GermanLocaleChangesNoNumberInMachineText) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  if (std::setlocale(LC_ALL, "") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  Glib::init();
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');

  const nlohmann::json antwort = Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 z 1\nRY 0 0.5\n");
  ASSERT_TRUE(antwort.contains("expectation")) << antwort.dump();
  EXPECT_NEAR(antwort["expectation"].get<double>(), 0.87758256189037276, 1e-12);

  Lauf lauf;
  lauf.erwartungen.push_back(Erwartung{plattform::Uuid::neu(), "Z0", 0.5});
  lauf.zJeQubit = std::vector<double>{-0.25};
  const std::string text = lauf_json::schreiben(lauf)->dump();
  EXPECT_NE(text.find("\"wert\":0.5"), std::string::npos) << text;
  EXPECT_NE(text.find("[-0.25]"), std::string::npos) << text;
  EXPECT_EQ(text.find("0,5"), std::string::npos) << text;
  const std::optional<Lauf> gelesen = lauf_json::lesenText(text);
  ASSERT_TRUE(gelesen);
  EXPECT_EQ(gelesen->erwartungen.at(0).wert, 0.5);
}

}  // namespace
