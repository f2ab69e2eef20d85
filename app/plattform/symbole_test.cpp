#include "plattform/symbole.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// Every symbol the views name has an icon of the theme GTK ships with; an unknown one is marked missing.
TEST(Symbole, EveryNamedSymbolHasAThemeIcon) {
  const char* symbole[] = {"arrow.left.arrow.right", "clock", "envelope", "exclamationmark.circle",
                           "exclamationmark.triangle.fill", "flag.checkered", "folder", "function",
                           "gauge.with.dots.needle.67percent", "info.circle", "list.bullet.rectangle",
                           "lock.shield", "minus.circle", "play.fill", "square.and.arrow.down",
                           "square.and.arrow.up", "square.and.pencil", "xmark"};
  const std::filesystem::path thema = "/usr/share/icons/Adwaita/scalable";
  for (const char* symbol : symbole) {
    std::string icon(plattform::iconFuer(symbol));
    ASSERT_NE(icon, "image-missing") << symbol;
    bool gefunden = false;
    for (const auto& eintrag : std::filesystem::recursive_directory_iterator(thema)) {
      if (eintrag.path().filename() == icon + ".svg") gefunden = true;
    }
    EXPECT_TRUE(gefunden) << symbol << " -> " << icon;
  }
  EXPECT_EQ(plattform::iconFuer("xmark.circle"), "image-missing");
  EXPECT_EQ(plattform::iconFuer(""), "image-missing");
}

}  // namespace
