/*
 * Pins the JSON reader, the file loader, the string writer and the number formatting to exact
 * results. Two helpers run a fresh reader over one text, first the value and then the check for
 * its end; one hands back the error text, the other the parsed tree. Error texts are compared
 * whole, byte offset included, so rewording a message or moving the point where the reader stops
 * breaks these tests. The process locale is the one thing a test here changes for others, and that
 * test sets it again before it ends.
 */
#include "zuzazid/steinaufbau/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>

#include "zuzazid/steinaufbau/zahl.h"

namespace zuzazid {
namespace {

// An empty result means the text was accepted. Only std::runtime_error is turned into text;
// another exception type escapes and fails the test. The reader holds a view, so `text` has to
// outlive it.
std::string fehler_von(const std::string& text) {
  try {
    JsonLeser l(text);
    l.wert();
    l.ende();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// For input expected to be valid: an error leaves as an exception. The tree owns its data and may
// outlive both reader and text.
J lies(const std::string& text) {
  JsonLeser l(text);
  J j = l.wert();
  l.ende();
  return j;
}

// Offsets count bytes from zero and name the place where the reader gave up, after skipping
// blanks: in {"a" 1} the colon is missed at 5, not at the blank at 4. After a comma another
// element is required, so {"a":1,} fails at the brace, byte 7.
TEST(JsonLeser, FehlerMitStelle) {
  const struct {
    const char* text;
    const char* fehler;
  } faelle[] = {
      {"", "JSON: Ende erreicht an Stelle 0"},
      {"   ", "JSON: Ende erreicht an Stelle 3"},
      {"{\"a\":1,}", "JSON: Anführungszeichen erwartet an Stelle 7"},
      {"[1,]", "JSON: Zahl erwartet an Stelle 3"},
      {"{\"a\" 1}", "JSON: Doppelpunkt erwartet an Stelle 5"},
      {"{\"a\":1", "JSON: Komma oder Klammer erwartet an Stelle 6"},
      {"[1 2]", "JSON: Komma oder Klammer erwartet an Stelle 3"},
      {"1 2", "JSON: Zeichen nach dem Ende an Stelle 2"},
      {"truex", "JSON: Zeichen nach dem Ende an Stelle 4"},
      {"\"abc", "JSON: Text bricht ab an Stelle 4"},
      {"\"ab\\", "JSON: Text bricht ab an Stelle 4"},
      {"\"\\u12\"", "JSON: Text bricht ab an Stelle 2"},
      {"\xEF\xBB\xBF{}", "JSON: Zahl erwartet an Stelle 0"},
      // No JSON form exists for these, so they are refused like any other non-number.
      {"nan", "JSON: Zahl erwartet an Stelle 0"},
      {"[-inf]", "JSON: Zahl erwartet an Stelle 1"},
      {"Infinity", "JSON: Zahl erwartet an Stelle 0"},
      {"1e999", "JSON: Zahl erwartet an Stelle 0"},
      {"+-1", "JSON: Zahl erwartet an Stelle 0"},
  };
  for (const auto& f : faelle) EXPECT_EQ(fehler_von(f.text), f.fehler) << f.text;
}

// Where de_DE.UTF-8 is not installed, setlocale returns null and changes nothing; the checks then
// still cover the accepted number forms, but not the independence from the locale.
TEST(JsonLeser, ZahlenWieStrtodAberOhneLocale) {
  // The reader must not follow the process locale: under de_DE "0.5" would otherwise read as 0.
  const char* alt = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(lies("0.5").zahl, 0.5);
  // Five elements show that the comma separates values and is not taken as a decimal sign. The
  // forms go beyond strict JSON: bare leading or trailing point, plus sign, hexadecimal.
  EXPECT_EQ(lies("[.5, 5., +2, -1e-3, 0x10]").liste.size(), 5u);
  EXPECT_EQ(lies("[.5, 5., +2, -1e-3, 0x10]").liste[4].zahl, 16.0);
  EXPECT_EQ(lies("+2").zahl, 2.0);
  EXPECT_EQ(lies("-0.125").zahl, -0.125);
  // The locale belongs to the whole process and would otherwise leak into later tests.
  if (alt != nullptr) std::setlocale(LC_NUMERIC, "C");
}

TEST(JsonLeser, ObjektBehaeltReihenfolgeUndDoppelteSchluessel) {
  const J j = lies(" {\"b\": true, \"a\": [null, false], \"b\": 2} ");
  ASSERT_EQ(j.art, J::Objekt);
  ASSERT_EQ(j.glieder.size(), 3u);
  EXPECT_EQ(j.glieder[0].first, "b");
  EXPECT_EQ(j.glieder[1].first, "a");
  EXPECT_EQ(j.finde("b")->art, J::Wahr);
  EXPECT_EQ(j.finde("a")->liste[1].art, J::Falsch);
  EXPECT_EQ(j.finde("x"), nullptr);
  // Looking up a key in a list gives nullptr rather than an error, so callers can probe values of
  // unknown kind.
  EXPECT_EQ(j.finde("a")->finde("b"), nullptr);
}

// The surrogate pair combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four UTF-8
// bytes.
TEST(JsonLeser, Fluchtfolgen) {
  EXPECT_EQ(lies("\"\\u00e9\"").text, "\xC3\xA9");
  EXPECT_EQ(lies("\"\\u20AC\"").text, "\xE2\x82\xAC");
  EXPECT_EQ(lies("\"\\u0041\\t\\n\\\"\\\\\\/\"").text, "A\t\n\"\\/");
  // Built with a length, because a plain literal would end at the zero byte and compare as empty.
  EXPECT_EQ(lies("\"\\u0000\"").text, std::string(1, '\0'));
  // A surrogate pair is one character outside the basic plane.
  EXPECT_EQ(lies("\"\\ud83d\\ude00\"").text, "\xF0\x9F\x98\x80");
}

// A wrong digit is reported at its own byte, a lone surrogate at the u of its escape. The last
// case has a valid second escape that is no low surrogate, and the error still points to the
// first.
TEST(JsonLeser, UngueltigeFluchtfolgen) {
  EXPECT_EQ(fehler_von("\"\\u12zz\""), "JSON: vier Hexziffern nach \\u erwartet an Stelle 5");
  EXPECT_EQ(fehler_von("\"\\u+123\""), "JSON: vier Hexziffern nach \\u erwartet an Stelle 3");
  EXPECT_EQ(fehler_von("\"\\ud83d\""), "JSON: einzelnes Ersatzzeichen nach \\u an Stelle 2");
  EXPECT_EQ(fehler_von("\"\\ud83dx\""), "JSON: einzelnes Ersatzzeichen nach \\u an Stelle 2");
  EXPECT_EQ(fehler_von("\"\\ude00\""), "JSON: einzelnes Ersatzzeichen nach \\u an Stelle 2");
  EXPECT_EQ(fehler_von("\"\\ud83d\\u0041\""), "JSON: einzelnes Ersatzzeichen nach \\u an Stelle 2");
}

TEST(JsonLeser, TiefeVerschachtelungWirdAbgelehntStattDenStapelZuSprengen) {
  const std::string tief(100000, '[');
  // Offset 256 is the 257th bracket, so 256 open levels are still accepted.
  EXPECT_EQ(fehler_von(tief), "JSON: zu tief verschachtelt an Stelle 256");
  EXPECT_NO_THROW(lies(std::string(200, '[') + std::string(200, ']')));
}

TEST(JsonDatei, FehlendeDatei) {
  EXPECT_THROW(
      {
        try {
          json_datei("/nicht/da.json");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Datei nicht lesbar: /nicht/da.json");
          // Rethrown so that EXPECT_THROW sees the exception after its text has been checked.
          throw;
        }
      },
      std::runtime_error);
}

// /dev/zero never ends, so the size limit has to take effect while reading.
TEST(JsonDatei, VerzeichnisUndEndloseDateiWerdenAbgelehnt) {
  const std::pair<const char*, const char*> faelle[] = {
      {"/", "Datei nicht lesbar: /"},
      {"/dev/zero", "Datei zu gross: /dev/zero (hoechstens 64 MiB)"},
  };
  for (const auto& [pfad, meldung] : faelle) {
    try {
      json_datei(pfad);
      // Reached only when nothing was thrown; the loop still goes on to the next case.
      ADD_FAILURE() << pfad;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), meldung);
    }
  }
}

TEST(JsonText, ErgibtImmerGueltigesJson) {
  EXPECT_EQ(json_text("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
  // Carriage return as \u000d: this reader takes backslash-r as the letter r.
  EXPECT_EQ(json_text("\t\r\x01\x1f"), "\"\\t\\u000d\\u0001\\u001f\"");
  // The explicit length keeps the zero byte inside the text.
  EXPECT_EQ(json_text(std::string("x\0y", 3)), "\"x\\u0000y\"");
  EXPECT_EQ(json_text("Näherung €"), "\"Näherung €\"");
  // Bytes that are not UTF-8 (stray continuation, cut sequence, overlong, surrogate) become U+FFFD.
  EXPECT_EQ(json_text("\x80"), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(json_text("a\xC3"), "\"a\xEF\xBF\xBD\"");
  // Each byte of an overlong or surrogate sequence is replaced on its own: two bytes give two
  // U+FFFD, three give three.
  EXPECT_EQ(json_text("\xC0\xAF"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(json_text("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(json_text("\xF0\x9F\x98\x80"), "\"\xF0\x9F\x98\x80\"");
}

TEST(Zahl, TextformenWiePrintf) {
  EXPECT_EQ(zahl17(0.25), "0.25");
  EXPECT_EQ(zahl17(2000), "2000");
  EXPECT_EQ(zahl17(2870), "2870");
  EXPECT_EQ(zahl17(1.0 / 3), "0.33333333333333331");
  EXPECT_EQ(zahl17(0.1), "0.10000000000000001");
  EXPECT_EQ(zahl17(1e-5), "1.0000000000000001e-05");
  EXPECT_EQ(zahl_g(0.001), "0.001");
  EXPECT_EQ(zahl_g(1234567), "1.23457e+06");
  EXPECT_EQ(zahl_g(0.42, 2), "0.42");
  EXPECT_EQ(zahl_g(1.234, 2), "1.2");
  EXPECT_EQ(zahl_g(13.4, 2), "13");
  EXPECT_EQ(zahl_g(123.4, 2), "1.2e+02");
}

}  // namespace
}  // namespace zuzazid
