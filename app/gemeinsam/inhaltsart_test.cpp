#include "gemeinsam/inhaltsart.h"

#include <gtest/gtest.h>

namespace {

TEST(Inhaltsart, KnownExtensionsOnlyAndExactly) {
  EXPECT_EQ(inhaltsart("html"), "text/html; charset=utf-8");
  EXPECT_EQ(inhaltsart("mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(inhaltsart("json"), "application/json; charset=utf-8");
  EXPECT_EQ(inhaltsart("stl"), "model/stl");
  // No guessing: unknown, upper case, with the dot or empty is not in the table.
  for (const char* fremd : {"md", "HTML", ".html", "", "htm"}) EXPECT_FALSE(inhaltsart(fremd)) << fremd;
}

}  // namespace
