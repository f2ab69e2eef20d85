// The tokenizer: numbers, names, strings, symbols, comments and the line of every token.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qasm/token.h"

namespace {

using ph::qasm::detail::Token;
using ph::qasm::detail::zerlegen;
namespace tok = ph::qasm::detail::tok;

// "kind:text@line" per token, for compact comparison.
std::vector<std::string> kurz(const std::string& text) {
  std::vector<std::string> out;
  for (const Token& t : zerlegen(text))
    out.push_back(std::to_string(t.kind) + ":" + std::string(t.text) + "@" + std::to_string(t.line));
  return out;
}

std::string fehlertext(const std::string& text) {
  try {
    zerlegen(text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A number's text is the run as written; its value is that of the run without "_".
TEST(Zerlegen, NumbersKeepTheirLongestPrefixValue) {
  const struct {
    const char* text;
    const char* token;
    double wert;
  } faelle[] = {
      {"1_000", "1_000", 1000},     {"2.5e-3", "2.5e-3", 0.0025}, {"1.2.3", "1.2.3", 1.2},
      {".5", ".5", 0.5},            {"7E+2", "7E+2", 700},        {"3e", "3e", 3},
      {"0_._5", "0_._5", 0.5},      {"1e-310", "1e-310", 1e-310},
  };
  for (const auto& f : faelle) {
    const auto t = zerlegen(f.text);
    ASSERT_EQ(t.size(), 2u) << f.text;
    EXPECT_EQ(t[0].kind, tok::number) << f.text;
    EXPECT_EQ(t[0].text, f.token);
    EXPECT_EQ(t[0].value, f.wert) << f.text;
  }
  // A sign is a symbol of its own; letters after a number start a name.
  EXPECT_EQ(kurz("-2ex"), (std::vector<std::string>{"3:-@1", "1:2e@1", "0:x@1", "4:@1"}));
}

TEST(Zerlegen, NumbersBeyondDoubleAreARangeError) {
  EXPECT_THROW(zerlegen("1e400"), std::out_of_range);
  EXPECT_THROW(zerlegen("\n\n1e-400"), std::out_of_range);
  EXPECT_EQ(fehlertext("\n\n1e-400"), "OpenQASM line 3: number out of range");
}

TEST(Zerlegen, NamesIncludeUtf8Bytes) {
  EXPECT_EQ(kurz("_a1 \xCF\x80 x\xE2\x84\x87y"),
            (std::vector<std::string>{"0:_a1@1", "0:\xCF\x80@1", "0:x\xE2\x84\x87y@1", "4:@1"}));
}

TEST(Zerlegen, SymbolsPreferTwoCharacters) {
  EXPECT_EQ(kurz("->==**!=>=<=-<>!*"),
            (std::vector<std::string>{"3:->@1", "3:==@1", "3:**@1", "3:!=@1", "3:>=@1", "3:<=@1", "3:-@1", "3:<@1",
                                      "3:>@1", "3:!@1", "3:*@1", "4:@1"}));
  EXPECT_EQ(kurz("()[]{},;:+/^=@%").size(), 16u);
}

TEST(Zerlegen, CommentsStringsAndLines) {
  EXPECT_EQ(kurz("a // b\nc /* d\n\ne */ f\r\n\"g\nh\" i"),
            (std::vector<std::string>{"0:a@1", "0:c@2", "0:f@4", "2:g\nh@5", "0:i@6", "4:@6"}));
  EXPECT_EQ(kurz("x /* never closed\n\n"), (std::vector<std::string>{"0:x@1", "4:@3"}));
  EXPECT_EQ(kurz(""), (std::vector<std::string>{"4:@1"}));
  EXPECT_EQ(kurz("\v\f\t \n"), (std::vector<std::string>{"4:@2"}));
}

// A definition body is tokenized again from its bytes between the braces, starting on the brace's line: the
// tokens must be those the whole text had there, also where a token touches a brace.
TEST(Zerlegen, BytesBetweenBracesTokenizeAsInTheWholeText) {
  for (const char* text : {"g {1}", "g {a}", "g {2e}", "g {-}", "g {/**/}", "g {x//}\n}", "g\n{\n1.5e+3 /* {\n*/ \"}\"\n}",
                           "g {}", "g {\n}", "g {{ x; }}"}) {
    const std::vector<Token> ganz = zerlegen(text);
    std::size_t auf = 0;
    while (ganz[auf].text != "{") ++auf;
    std::size_t zu = ganz.size() - 2;  // the last symbol before the end token closes the body
    ASSERT_EQ(ganz[zu].text, "}") << text;
    const char* anfang = ganz[auf].text.data() + 1;
    const std::vector<Token> teil =
        zerlegen(std::string_view(anfang, static_cast<std::size_t>(ganz[zu].text.data() - anfang)), ganz[auf].line);
    ASSERT_EQ(teil.size(), zu - auf) << text;
    for (std::size_t k = 0; k + 1 < teil.size(); ++k) {
      const Token& a = ganz[auf + 1 + k];
      EXPECT_EQ(teil[k].kind, a.kind) << text;
      EXPECT_EQ(teil[k].text.data(), a.text.data()) << text;
      EXPECT_EQ(teil[k].text.size(), a.text.size()) << text;
      EXPECT_EQ(teil[k].line, a.line) << text;
      EXPECT_EQ(teil[k].value, a.value) << text;
    }
  }
}

TEST(Zerlegen, Refusals) {
  EXPECT_EQ(fehlertext("a\n\"open\n"), "OpenQASM line 2: unterminated string");
  EXPECT_EQ(fehlertext("a\nb $"), "OpenQASM line 2: unexpected character '$'");
  EXPECT_EQ(fehlertext("#"), "OpenQASM line 1: unexpected character '#'");
  EXPECT_EQ(fehlertext("."), "OpenQASM line 1: unexpected character '.'");
  EXPECT_THROW(zerlegen("x\x01"), std::invalid_argument);
}

}  // namespace
