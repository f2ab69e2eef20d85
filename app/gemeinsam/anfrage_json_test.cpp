#include "gemeinsam/anfrage_json.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

std::string verschachtelt(int tiefe, char auf = '[', char zu = ']') {
  return std::string(static_cast<size_t>(tiefe), auf) + std::string(static_cast<size_t>(tiefe), zu);
}

TEST(AnfrageJson, DepthIsCountedOutsideStringsOnly) {
  struct Fall {
    std::string text;
    bool zuTief;
  };
  const std::vector<Fall> faelle = {
      {verschachtelt(64), false},
      {verschachtelt(65), true},
      {"{\"a\":" + verschachtelt(63) + "}", false},
      {"{\"a\":" + verschachtelt(64) + "}", true},
      {"[{\"a\":[{\"b\":" + verschachtelt(60) + "}]}]", false},
      {"[{\"a\":[{\"b\":" + verschachtelt(61) + "}]}]", true},
      // Brackets inside strings, escaped quotes included, do not nest.
      {"{\"a\":\"" + std::string(1000, '[') + "\"}", false},
      {"{\"a\":\"\\\"" + std::string(1000, '{') + "\"}", false},
      {"[\"\\\\\"," + verschachtelt(64) + "]", true},
      // Unbalanced text: only the depth reached counts.
      {std::string(65, '['), true},
      {std::string(100, ']') + verschachtelt(64), false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text.substr(0, 80));
    EXPECT_EQ(anfrage_json::zuTief(f.text), f.zuTief);
  }
}

TEST(AnfrageJson, ObjectOrEmpty) {
  EXPECT_EQ(anfrage_json::objekt(R"({"program": "H 0", "shots": 5})"), (json{{"program", "H 0"}, {"shots", 5}}));
  for (const std::string& leer : {std::string(""), std::string("kein json"), std::string("[1]"), std::string("5"),
                                  std::string("{\"a\":1"), "{\"a\":" + verschachtelt(64) + "}"}) {
    EXPECT_EQ(anfrage_json::objekt(leer), json::object()) << leer.substr(0, 40);
  }
  // A body far deeper than any stack: refused without walking it recursively.
  const std::string tief = "{\"program\":" + verschachtelt(200000) + "}";
  EXPECT_EQ(anfrage_json::objekt(tief), json::object());
  EXPECT_EQ(anfrage_json::objekt("{\"a\":" + verschachtelt(63) + "}")["a"].size(), 1u);
}

// The value of any kind, for routes that answer a body that is no object themselves.
TEST(AnfrageJson, ValueOrDiscarded) {
  EXPECT_EQ(anfrage_json::wert("[1, 2]"), (json{1, 2}));
  EXPECT_EQ(anfrage_json::wert("5"), json(5));
  for (const std::string& kaputt : {std::string(""), std::string("kein json"), std::string("{\"a\":1"),
                                    verschachtelt(65), "{\"p\":" + verschachtelt(200000) + "}"}) {
    EXPECT_TRUE(anfrage_json::wert(kaputt).is_discarded()) << kaputt.substr(0, 40);
  }
}

}  // namespace
