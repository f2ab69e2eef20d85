/*
 * Runs pauli() over accepted products, comparing all three fields of the result, and over refused
 * ones, comparing the exact message of the ProfiFehler. Both tables also fix the reading of signs,
 * separators and the qubit limits.
 */
#include "profi/pauli.h"

#include <gtest/gtest.h>

#include "profi/profi_fehler.h"

namespace ProfiRechner {
namespace {

// Qubit d sets bit d, so "X1 y0" gives 2 + 1 = 3, while the normal form and the basis changes keep
// the order of the text. "z-0" passes because the number parses to 0, which is not negative.
TEST(PauliProdukt, ReadsWordsIntoBasisChangesMaskAndNormalForm) {
  const struct {
    std::string text;
    int64_t qubits;
    std::vector<std::string> drehung;
    uint64_t maske;
    const char* norm;
  } faelle[] = {
      {"z0*x1", 2, {"H 1"}, 3, "Z0 X1"},
      {"y2", 3, {"SDG 2", "H 2"}, 4, "Y2"},
      {" Z0 , Z1 ", 2, {}, 3, "Z0 Z1"},
      {"X1 y0", 2, {"H 1", "SDG 0", "H 0"}, 3, "X1 Y0"},
      {"Z+1", 2, {}, 2, "Z1"},
      {"z-0", 1, {}, 1, "Z0"},
      {"Z63", 100, {}, uint64_t{1} << 63, "Z63"},
  };
  for (const auto& f : faelle) {
    const Pauli p = pauli(f.text, f.qubits);
    EXPECT_EQ(p.drehung, f.drehung) << f.text;
    EXPECT_EQ(p.maske, f.maske) << f.text;
    EXPECT_EQ(p.norm, f.norm) << f.text;
  }
}

// Duplicates count by qubit, not by letter: "z1 x+1" names qubit 1 twice. In "Z+-1" the plus is
// kept before a minus, so the number fails to parse. Quotes show the word after upper-casing.
TEST(PauliProdukt, RefusesWithGermanTexts) {
  const std::string verstehe = "“ verstehe ich nicht. Schreib zum Beispiel „Z0 Z1“ oder „X0 Y3“, Qubits 0 bis ";
  const struct {
    std::string text;
    int64_t qubits;
    std::string fehler;
  } faelle[] = {
      {"Z0 Z0", 2, "Qubit 0 steht doppelt im Produkt."},
      {"z1 x+1", 2, "Qubit 1 steht doppelt im Produkt."},
      {"Z2", 2, "„Z2" + verstehe + "1."},
      {"z-1", 2, "„Z-1" + verstehe + "1."},
      {"a0", 2, "„A0" + verstehe + "1."},
      {"Z", 2, "„Z" + verstehe + "1."},
      {"Z0.5", 2, "„Z0.5" + verstehe + "1."},
      {"Z+-1", 2, "„Z+-1" + verstehe + "1."},
      {"Z99999999999999999999", 2, "„Z99999999999999999999" + verstehe + "1."},
      // A native program may declare more than 64 qubits; the mask has no bit for them.
      {"Z64", 70, "„Z64" + verstehe + "69."},
      {"   ", 2, "Gib ein Produkt an, zum Beispiel „Z0 Z1“."},
      {",*,", 2, "Gib ein Produkt an, zum Beispiel „Z0 Z1“."},
      // A word of 20 MB is quoted by its first 200 characters.
      {"Z0 x" + std::string(20'000'000, '7'), 2, "„X" + std::string(199, '7') + "…" + verstehe + "1."},
  };
  for (const auto& f : faelle) {
    try {
      pauli(f.text, f.qubits);
      // Reached only when pauli() accepts the text; the cut keeps the 20 MB case out of the log.
      ADD_FAILURE() << f.text.substr(0, 100);
    } catch (const ProfiFehler& e) {
      EXPECT_EQ(e.text, f.fehler) << f.text.substr(0, 100);
      EXPECT_FALSE(e.zeile);
    }
  }
}

}  // namespace
}  // namespace ProfiRechner
