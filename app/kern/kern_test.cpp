// The gateway over a stand-in library: start once, error objects, text copies and the shot field.
#include "kern/kern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace Kern {
namespace {

// The stand-in library: answers and counters one test sets and reads.
struct Falsch {
  // Tor takes 0 as a successful start and any other value as a refusal.
  int startAntwort = 0;
  std::atomic<int> starts{0};
  std::string rechnenAntwort = R"({"ok": true})";
  std::string letztesProgramm;
  size_t letzteLaenge = 0;
  std::string qasmAntwort = R"({"qubits": 1})";
  std::string faehigkeitenAntwort = R"({"threads": 4})";
  std::atomic<int> faehigkeitenAufrufe{0};
  int feldAntwort = 0;
  std::atomic<int> feldAufrufe{0};
  std::atomic<int> abbrueche{0};
};
Falsch* falsch = nullptr;

// Builds the table over whatever `falsch` points to at the time of each call. The texts it returns
// belong to the strings in Falsch, so a pointer stays valid only until the test assigns that
// string again; Tor copies the text before it returns.
Bibliothek falscheBibliothek() {
  Bibliothek b{};
  b.start = [](int) {
    ++falsch->starts;
    return falsch->startAntwort;
  };
  // Text and length are recorded separately: the string copy stops at the terminating zero, while
  // the length is the one Tor passed, so a test can see whether the two agree.
  b.rechnen = [](const char* text, size_t laenge) {
    falsch->letztesProgramm = text;
    falsch->letzteLaenge = laenge;
    return falsch->rechnenAntwort.c_str();
  };
  b.version = [] { return "phasenhof-core 0.9.0-beta (2026-11-17)"; };
  b.faehigkeiten = [] {
    ++falsch->faehigkeitenAufrufe;
    return falsch->faehigkeitenAntwort.c_str();
  };
  b.abbrechen = [] { ++falsch->abbrueche; };
  b.fortschritt = [] { return 0.25; };
  b.qasm = [](const char*, size_t) { return falsch->qasmAntwort.c_str(); };
  // On success it fills the whole target with 0, 1, 0, 1, …, which is anzahl * breite bytes; a
  // refusal returns before a byte is written.
  b.feld = [](uint8_t* ziel, size_t anzahl, int breite) {
    ++falsch->feldAufrufe;
    if (falsch->feldAntwort != 0) return falsch->feldAntwort;
    for (size_t i = 0; i < anzahl * static_cast<size_t>(breite); ++i) ziel[i] = static_cast<uint8_t>(i % 2);
    return 0;
  };
  return b;
}

// GoogleTest makes a new fixture object for each test, so counters and answers start fresh. The
// pointer is valid only between SetUp and TearDown, and a test must join its threads before it
// ends.
class KernMitFalscherBibliothek : public ::testing::Test {
 protected:
  void SetUp() override { falsch = &f_; }
  void TearDown() override { falsch = nullptr; }
  Falsch f_;
};

// Covers both ends of the clamp and the values next to them. The last two checks use the
// process-wide gateway over the real library, but asking for its thread count does not start it.
TEST(KernThreads, CoreCountRule) {
  const struct {
    long kerne;
    int threads;
  } faelle[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {8, 8}, {20, 20}, {21, 20}, {32, 20}};
  for (const auto& f : faelle) EXPECT_EQ(threadsFuer(f.kerne), f.threads) << f.kerne;
  EXPECT_GE(threads(), 1);
  EXPECT_LE(threads(), 20);
}

TEST(KernFassung, IsNotTheStoreEdition) { EXPECT_FALSE(Fassung::store); }

TEST_F(KernMitFalscherBibliothek, StartsOnceLazilyWithItsThreadCount) {
  Tor tor(falscheBibliothek(), 7);
  tor.version();
  tor.qasm("OPENQASM 2.0;");
  tor.abbrechen();
  EXPECT_EQ(tor.fortschritt(), 0.25);
  EXPECT_EQ(f_.starts, 0);  // none of these start the library
  std::vector<std::thread> faeden;
  // Eight threads race for the first run. The once flag lets one of them start the library while
  // the others wait for its result, and the later faehigkeiten call finds the start already done.
  for (int i = 0; i < 8; ++i) faeden.emplace_back([&] { tor.rechnen("X 0"); });
  for (auto& t : faeden) t.join();
  tor.faehigkeiten();
  EXPECT_EQ(f_.starts, 1);
  EXPECT_EQ(f_.abbrueche, 1);
}

TEST_F(KernMitFalscherBibliothek, ARefusedStartIsFinal) {
  // A refusal returns normally from the start function, so the once flag counts as used: the later
  // calls read the stored false instead of trying again.
  f_.startAntwort = 3;
  Tor tor(falscheBibliothek(), 4);
  const nlohmann::json nichtVerfuegbar = {{"error", "Rechenkern nicht verfügbar"}};
  EXPECT_EQ(tor.rechnen("H 0"), nichtVerfuegbar);
  const MitFeld mitFeld = tor.rechnenMitFeld("H 0", 4, 3);
  EXPECT_EQ(mitFeld.antwort, nichtVerfuegbar);
  EXPECT_FALSE(mitFeld.feld);
  EXPECT_EQ(tor.faehigkeiten(), nlohmann::json::object());
  // The counters and the empty program text show that a refused start keeps runs, capabilities and
  // shot fields away from the library altogether, while version and qasm below still reach it.
  EXPECT_EQ(f_.faehigkeitenAufrufe, 0);
  EXPECT_EQ(f_.feldAufrufe, 0);
  EXPECT_TRUE(f_.letztesProgramm.empty());
  EXPECT_EQ(tor.version(), "phasenhof-core 0.9.0-beta (2026-11-17)");
  EXPECT_EQ(tor.qasm("x"), (nlohmann::json{{"qubits", 1}}));
  EXPECT_EQ(f_.starts, 1);
}

TEST_F(KernMitFalscherBibliothek, AnswersThatAreNotObjectsBecomeErrors) {
  Tor tor(falscheBibliothek(), 4);
  // "null" and "[1, 2]" are valid JSON but not objects, and "{} {}" fails because text follows the
  // first value. All of them must end the same way as broken JSON.
  const struct {
    const char* text;
    bool objekt;
  } faelle[] = {
      {R"({"counts": {"00": 3}})", true}, {"{}", true},   {"", false},      {"[1, 2]", false},
      {"\"error\"", false},               {"null", false}, {"{\"a\":", false}, {"{} {}", false},
      {"nicht JSON", false},
  };
  for (const auto& f : faelle) {
    f_.rechnenAntwort = f_.qasmAntwort = f_.faehigkeitenAntwort = f.text;
    // The text is parsed only where it is known to be an object, since this form of parse throws
    // on broken JSON.
    const nlohmann::json roh = f.objekt ? nlohmann::json::parse(f.text) : nlohmann::json();
    const nlohmann::json rechenFehler = {{"error", "Unerwartete Antwort des Rechenkerns"}};
    const nlohmann::json leseFehler = {{"error", "Unerwartete Antwort des OpenQASM-Lesers"}};
    EXPECT_EQ(tor.rechnen("H 0"), f.objekt ? roh : rechenFehler) << f.text;
    EXPECT_EQ(tor.qasm("x"), f.objekt ? roh : leseFehler) << f.text;
    EXPECT_EQ(tor.faehigkeiten(), f.objekt ? roh : nlohmann::json::object()) << f.text;
  }
}

TEST_F(KernMitFalscherBibliothek, InvalidUtf8InAnAnswerIsReplacedSoItCanBeWrittenAgain) {
  Tor tor(falscheBibliothek(), 4);
  // The byte FF never occurs in valid UTF-8; the gateway puts U+FFFD in its place, the three bytes
  // EF BF BD expected below.
  f_.rechnenAntwort = "{\"error\": \"Bad \xFF byte\"}";
  const nlohmann::json antwort = tor.rechnen("H 0");
  EXPECT_EQ(antwort["error"], "Bad \xEF\xBF\xBD byte");
  EXPECT_NO_THROW(antwort.dump());
}

TEST_F(KernMitFalscherBibliothek, ATextReachesTheLibraryUpToItsFirstZero) {
  Tor tor(falscheBibliothek(), 4);
  // The explicit length 7 carries the zero and the "X 1" behind it into the view; built from the
  // bare literal, the view would already end at the zero.
  tor.rechnen(std::string_view("H 0\0X 1", 7));
  EXPECT_EQ(f_.letztesProgramm, "H 0");
  EXPECT_EQ(f_.letzteLaenge, 3u);
  tor.rechnen("ä");
  EXPECT_EQ(f_.letzteLaenge, 2u);  // bytes, not characters
}

TEST_F(KernMitFalscherBibliothek, ShotFieldOnlyForASuccessfulReplyAndAWidthOf1To64) {
  Tor tor(falscheBibliothek(), 4);
  const struct {
    const char* antwort;
    int64_t schuesse;
    int qubits;
    int feldAntwort;
    bool gefragt;  // ph_feld is called
    bool feld;
  } faelle[] = {
      {R"({"modul": true})", 4, 3, 0, true, true},
      {R"({"modul": true})", 4, 64, 0, true, true},
      {R"({"modul": true})", 4, 65, 0, false, false},
      {R"({"modul": true})", 4, 0, 0, false, false},
      {R"({"modul": true})", 4, 3, 1, true, false},          // the library refuses: no field
      {R"({"error": "Cancelled"})", 4, 3, 0, false, false},
      {R"({"error": null})", 4, 3, 0, false, false},         // the key decides, whatever its value
      {R"({"error": 7})", 4, 3, 0, false, false},
      {R"({"modul": true})", -1, 3, 0, false, false},
      {R"({"modul": true})", 1048577, 3, 0, false, false},   // more than the library ever keeps
      {R"({"modul": true})", 0, 3, 0, true, true},
  };
  for (const auto& f : faelle) {
    f_.rechnenAntwort = f.antwort;
    f_.feldAntwort = f.feldAntwort;
    f_.feldAufrufe = 0;
    const MitFeld ergebnis = tor.rechnenMitFeld("H 0", f.schuesse, f.qubits);
    EXPECT_EQ(ergebnis.antwort, nlohmann::json::parse(f.antwort));
    EXPECT_EQ(f_.feldAufrufe, f.gefragt ? 1 : 0) << f.antwort << " " << f.schuesse << "x" << f.qubits;
    // An assertion rather than an expectation, because the size check below dereferences the
    // field.
    ASSERT_EQ(ergebnis.feld.has_value(), f.feld) << f.antwort << " " << f.schuesse << "x" << f.qubits;
    if (f.feld) {
      // 4 shots of 64 qubits give 256 bytes; 0 shots give a field that is present but empty, which
      // differs from no field.
      EXPECT_EQ(ergebnis.feld->size(), static_cast<size_t>(f.schuesse * f.qubits));
    }
  }
}

}  // namespace
}  // namespace Kern
