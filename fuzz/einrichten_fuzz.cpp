// What the setup actions read from programs they start: the probe's reply, the login shell's search path
// and the installer's output cut to its last characters. Nothing may crash; the cut is a whole-character
// tail of the text (NUL bytes shown as U+FFFD), and no search-path entry is empty or holds a colon.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"
#include "plattform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  const std::string text = plattform::gueltigesUtf8(std::string(reinterpret_cast<const char*>(daten), groesse));
  const Einrichten::PythonInfo info = Einrichten::probeLesen("/p", text);
  if (info.pfad != "/p") std::abort();
  for (const std::string& teil : Einrichten::pfadLesen(text)) {
    if (teil.empty() || teil.find(':') != std::string::npos) std::abort();
  }
  // NUL bytes come back as U+FFFD.
  std::string gezeigt;
  for (const char c : text) gezeigt += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
  for (size_t anzahl : {size_t{0}, size_t{1}, size_t{7}, size_t{600}}) {
    const std::string ende = einrichten_texte::letzteZeichen(text, anzahl);
    if (ende.size() > gezeigt.size() || gezeigt.compare(gezeigt.size() - ende.size(), ende.size(), ende) != 0)
      std::abort();
    if (plattform::gueltigesUtf8(ende) != ende) std::abort();
  }
  return 0;
}
