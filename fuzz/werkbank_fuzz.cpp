// The workbench's reading road on arbitrary paths and methods other than "POST": every reply is well formed,
// nothing crashes, and no file outside the lab root is ever read (canary files lie beside it and hold a
// word that no lab file holds).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz_ordner.h"
#include "labor/werkbank.h"

namespace {

namespace fs = std::filesystem;

const fs::path& wurzel() {
  static const fs::path kopie = [] {
    const fs::path basis = fuzzOrdner("werkbank-fuzz");
    fs::copy(WERKBANK_DATEN, basis / "labor", fs::copy_options::recursive);
    for (const char* name : {"geheim.js", "geheim.stl", "geheim.md", "labor.js", "werkbank.js"}) {
      std::ofstream(basis / name) << "KANARIENVOGEL";
    }
    fs::create_directories(basis / "labor" / "werkbank" / "vendor" / "three");
    return basis / "labor";
  }();
  return kopie;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  if (groesse == 0) return 0;
  static const char* const methoden[] = {"GET", "HEAD", "post", "PUT"};
  const std::string methode = methoden[daten[0] % 4];
  const std::string rest(reinterpret_cast<const char*>(daten) + 1, groesse - 1);
  for (const std::string& weg : {rest, "/" + rest, "/vendor/three/" + rest, "/blatt/" + rest, "/einbau/" + rest}) {
    const Lieferung l = Werkbank::antwort(methode, weg, std::nullopt, wurzel());
    if (l.daten.find("KANARIENVOGEL") != std::string::npos) std::abort();
    if (l.status != 200 && l.status != 404) std::abort();
    if (l.art.empty()) std::abort();
  }
  return 0;
}
