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

TEST(Inhaltsart, FileTypeByTheLastExtensionOfTheNameElseBytes) {
  const struct {
    const char* datei;
    const char* art;
  } faelle[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"werkbank/vendor/three/drei.js", "text/javascript; charset=utf-8"},
      {"nachbau/druck/DECKEL.STL", "model/stl"},
      {"nachbau/paket.tar.gz", "application/gzip"},
      // Whatever the table does not know, a dot in a folder's name included, is handed on as bytes.
      {"nachbau/README", "application/octet-stream"},
      {"v1.html/liesmich", "application/octet-stream"},
      {"notizen.md", "application/octet-stream"},
      {"seite.", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& f : faelle) EXPECT_EQ(dateiart(f.datei), f.art) << f.datei;
}

}  // namespace
