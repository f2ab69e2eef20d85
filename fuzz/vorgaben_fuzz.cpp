// What the settings file may hold: any bytes. Nothing may crash; the text handed to the key file always
// loads and is UTF-8; an undamaged file keeps every line (those before the first group as comments), and
// the text read reads again unchanged and undamaged.
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plattform/vorgaben_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  const std::string_view roh(reinterpret_cast<const char*>(daten), groesse);
  const plattform::vorgaben_text::Gelesen g = plattform::vorgaben_text::lesen(roh);

  if (!g_utf8_validate(g.text.data(), static_cast<gssize>(g.text.size()), nullptr)) std::abort();
  GKeyFile* datei = g_key_file_new();
  const bool laedt = g_key_file_load_from_data(datei, g.text.data(), g.text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  g_key_file_free(datei);
  if (!laedt) std::abort();

  const plattform::vorgaben_text::Gelesen wieder = plattform::vorgaben_text::lesen(g.text);
  if (wieder.beschaedigt || wieder.text != g.text) std::abort();
  if (!g.beschaedigt) {
    std::string_view ohneMarke = roh;
    if (ohneMarke.substr(0, 3) == "\xEF\xBB\xBF") ohneMarke.remove_prefix(3);
    size_t zeilen = 0, gelesen = 0;
    for (char c : ohneMarke) zeilen += c == '\n';
    for (char c : g.text) gelesen += c == '\n';
    if (zeilen != gelesen) std::abort();
  }
  return 0;
}
