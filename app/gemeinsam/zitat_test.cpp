#include "gemeinsam/zitat.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using gemeinsam::kZitatHoechstens;
using gemeinsam::zitat;

// Up to the bound a quote is the text; beyond it the first characters and "…", whatever the text's size,
// and never half a character.
TEST(Zitat, KeepsAtMostTheBoundThenAnEllipsis) {
  const std::string genau(kZitatHoechstens, 'a');
  EXPECT_EQ(zitat(""), "");
  EXPECT_EQ(zitat("Z0 Z1"), "Z0 Z1");
  EXPECT_EQ(zitat(genau), genau);
  EXPECT_EQ(zitat(genau + "b"), genau + "…");
  EXPECT_EQ(zitat(std::string(20'000'000, 'q')), std::string(kZitatHoechstens, 'q') + "…");

  // Two-byte and four-byte characters count as one each and are never cut.
  std::string umlaute;
  for (size_t i = 0; i < kZitatHoechstens; ++i) umlaute += "ä";
  EXPECT_EQ(zitat(umlaute), umlaute);
  EXPECT_EQ(zitat(umlaute + "ö"), umlaute + "…");
  std::string zeichen = std::string(kZitatHoechstens - 1, 'a') + "\xF0\x9F\x98\x80";
  EXPECT_EQ(zitat(zeichen), zeichen);
  EXPECT_EQ(zitat(zeichen + "\xF0\x9F\x98\x80"), zeichen + "…");

  // Bytes that belong to no character (as in text that is not UTF-8) count one each.
  const std::string kaputt(kZitatHoechstens + 5, '\xFF');
  EXPECT_EQ(zitat(kaputt), std::string(kZitatHoechstens, '\xFF') + "…");
  const std::string folgebytes(kZitatHoechstens + 5, '\x80');
  EXPECT_EQ(zitat(folgebytes), std::string(kZitatHoechstens, '\x80') + "…");
}

}  // namespace
