/*
 * Checks each listed errno bare and wrapped in both errno categories, then the two ways past the
 * phrases: the system's text and another category's own message.
 */
#include "plattform/fehlergrund.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>

namespace plattform {
namespace {

TEST(FehlerGrund, CommonCausesOfWritingAreGermanTheRestIsTheSystemsText) {
  const struct {
    int nummer;
    const char* grund;
  } faelle[] = {
      {EACCES, "keine Berechtigung"},
      {EPERM, "keine Berechtigung"},
      {ENOSPC, "Datenträger voll"},
      {EDQUOT, "Speicherkontingent erschöpft"},
      {ENAMETOOLONG, "Name zu lang"},
      {ENOENT, "Ordner nicht vorhanden"},
      {EROFS, "schreibgeschütztes Dateisystem"},
      {ENOTDIR, "ein Teil des Pfads ist kein Ordner"},
      {EEXIST, "bereits vorhanden"},
      {EISDIR, "an dieser Stelle liegt ein Ordner"},
      {ELOOP, "zu viele Verweise hintereinander"},
      {EMLINK, "zu viele Verknüpfungen"},
      {EFBIG, "Datei zu groß"},
      {EIO, "Ein-/Ausgabefehler des Datenträgers"},
  };
  for (const auto& f : faelle) {
    // The number is printed on failure because the phrase alone may not tell the row: EACCES and
    // EPERM expect the same one.
    EXPECT_EQ(fehlerGrund(f.nummer), f.grund) << f.nummer;
    EXPECT_EQ(fehlerGrund(std::error_code(f.nummer, std::generic_category())), f.grund) << f.nummer;
    EXPECT_EQ(fehlerGrund(std::error_code(f.nummer, std::system_category())), f.grund) << f.nummer;
  }
  // EPROTO has no case in the switch; both sides take the text from the C library, so no wording
  // is fixed here.
  EXPECT_EQ(fehlerGrund(EPROTO), std::strerror(EPROTO));
  // A future_errc code belongs to the future category, so its value must not be looked up as an
  // errno.
  EXPECT_EQ(fehlerGrund(std::make_error_code(std::future_errc::broken_promise)),
            std::make_error_code(std::future_errc::broken_promise).message());
}

}  // namespace
}  // namespace plattform
