/*
 * Checks how example files are decoded, when the built-in program takes their place, and that the
 * shipped examples run. The fixture gives each test its own temporary file, while the last test
 * uses the real resource and the calculator.
 */
#include "profi/beispiele.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "plattform/ressourcen.h"
#include "profi/rechnen.h"

namespace {

class BeispieleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test name and process id in the file name keep tests that run at the same time apart.
    datei_ = std::filesystem::temp_directory_path() /
             ("ph-beispiele-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(getpid()) + ".json");
  }
  // Removing a file that does not exist is no error, so a test need not have written one.
  void TearDown() override { std::filesystem::remove(datei_); }
  void schreibe(const std::string& text) { std::ofstream(datei_) << text; }
  std::filesystem::path datei_;
};

TEST_F(BeispieleTest, AnythingButAValidNonEmptyListGivesTheBuiltInBellPair) {
  const std::vector<Beispiel> eingebaut = {Beispiele::bellPaar()};
  EXPECT_EQ(eingebaut[0].titel, "Bell-Paar");
  EXPECT_EQ(eingebaut[0].format, ProgrammFormat::qasm);
  EXPECT_EQ(eingebaut[0].text.size(), 97u);
  EXPECT_EQ(Beispiele::ausDatei(datei_), eingebaut);  // missing
  // In turn: an empty array, empty text, an object instead of an array, a format word with a wrong
  // capital, a good entry followed by an incomplete one, and a number as text.
  for (const char* text : {"[]", "", "{}", "[{\"titel\": \"a\", \"format\": \"Eigen\", \"text\": \"H 0\"}]",
                           "[{\"titel\": \"a\", \"format\": \"eigen\", \"text\": \"H 0\"}, {\"titel\": \"b\"}]",
                           "[{\"titel\": \"a\", \"format\": \"eigen\", \"text\": 5}]"}) {
    schreibe(text);
    EXPECT_EQ(Beispiele::ausDatei(datei_), eingebaut) << text;
  }
}

TEST_F(BeispieleTest, AValidFileGivesItsExamplesInOrder) {
  // The unknown key "extra" is ignored and does not spoil its entry.
  schreibe(R"([{"titel": "Eins", "format": "eigen", "text": "H 0", "extra": 1},
               {"titel": "Zwei", "format": "qasm", "text": "OPENQASM 2.0;"},
               {"titel": "Drei", "format": "eigen", "text": "X 0"}])");
  const std::vector<Beispiel> liste = Beispiele::ausDatei(datei_);
  EXPECT_EQ(liste, (std::vector<Beispiel>{{"Eins", ProgrammFormat::eigen, "H 0"},
                                          {"Zwei", ProgrammFormat::qasm, "OPENQASM 2.0;"},
                                          {"Drei", ProgrammFormat::eigen, "X 0"}}));
}

TEST(BeispieleGeliefert, EveryShippedExampleRuns) {
  ASSERT_TRUE(std::filesystem::exists(plattform::ressource("profi-beispiele.json")));
  const std::vector<Beispiel>& liste = Beispiele::liste();
  // Tells the shipped file from the fallback, which would give a list of one and pass the checks
  // below.
  ASSERT_GE(liste.size(), 6u);
  EXPECT_EQ(liste[0], Beispiele::bellPaar());
  for (const Beispiel& b : liste) {
    Lauf l;
    l.titel = b.titel;
    l.format = b.format;
    l.text = b.text;
    // A small number suffices, since the checks ask for a run without error and for shot bytes,
    // not for frequencies.
    l.einstellungen.schuesse = 256;
    const auto [lauf, feld] = ProfiRechner::rechnen(l);
    EXPECT_FALSE(lauf.fehler) << b.titel << ": " << lauf.fehler.value_or("");
    EXPECT_TRUE(feld) << b.titel;
  }
}

}  // namespace
