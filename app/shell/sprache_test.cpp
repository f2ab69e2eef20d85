/*
 * Runs made-up environments through `ersteSprache` and feeds each result to `deutschGewuenscht`,
 * so both halves of the decision are checked together and the real environment plays no part.
 */
#include "shell/sprache.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Fall {
  std::map<std::string, std::string> umgebung;
  std::string erste;
  bool deutsch;
};

TEST(Sprache, FirstPreferredLanguageDecides) {
  // Precedence shows where two variables disagree: LANGUAGE "C" with LANG "en_US.UTF-8" gives an
  // empty name and hence German, not English.
  const std::vector<Fall> faelle = {
    {{{"LANGUAGE", "de_AT"}}, "de_AT", true},
    {{{"LANGUAGE", "de"}, {"LANG", "en_US.UTF-8"}}, "de", true},
    {{{"LANGUAGE", "en_DE"}, {"LANG", "de_DE.UTF-8"}}, "en_DE", false},
    {{{"LANGUAGE", "fr:de"}}, "fr", false},
    {{{"LANGUAGE", "DE-de"}}, "DE-de", false},
    {{{"LANGUAGE", ":en_GB:de"}}, "en_GB", false},
    {{{"LANGUAGE", ""}, {"LC_ALL", "en_US.UTF-8"}}, "en_US.UTF-8", false},
    {{{"LC_ALL", "de_CH.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "de_CH.UTF-8", true},
    {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "fr_FR.UTF-8", false},
    {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8", true},
    {{{"LANG", "C"}}, "", true},
    {{{"LANG", "C.UTF-8"}}, "", true},
    {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, "", true},
    {{{"LANGUAGE", "C"}, {"LANG", "en_US.UTF-8"}}, "", true},
    {{}, "", true},
  };
  for (const auto& f : faelle) {
    auto lesen = [&](const char* name) -> const char* {
      auto it = f.umgebung.find(name);
      // An unset variable is a null pointer, as with `getenv`; a set but empty one is "", and both
      // must be passed over.
      return it == f.umgebung.end() ? nullptr : it->second.c_str();
    };
    std::string erste = ersteSprache(lesen);
    EXPECT_EQ(erste, f.erste);
    EXPECT_EQ(deutschGewuenscht(erste), f.deutsch) << f.erste;
  }
}

}  // namespace
