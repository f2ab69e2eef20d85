// The scheme handler's routing on arbitrary request URLs: decoding, the lab and API prefixes and the file
// lookup below a root folder. Nothing outside the root may ever be served, and nothing may crash.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz_ordner.h"
#include "shell/schema.h"

namespace {

namespace fs = std::filesystem;

// Builds the folder tree and the handler once, on first use; later inputs share them. The word
// GEHEIM stands only in files outside the root "web", so finding it in a reply proves an escape.
const Schema& schema() {
  static const Schema einziges = [] {
    const fs::path basis = fuzzOrdner("schema-fuzz");
    fs::create_directories(basis / "web" / "ordner");
    fs::create_directories(basis / "web2");
    std::ofstream(basis / "web" / "index.html") << "start";
    std::ofstream(basis / "web" / "404.html") << "fehlt";
    std::ofstream(basis / "web" / "ordner" / "index.html") << "ordner";
    std::ofstream(basis / "geheim.html") << "GEHEIM";
    // The sibling's name begins with the root's name, so a containment test that merely compares
    // path prefixes as text would let it through.
    std::ofstream(basis / "web2" / "x.html") << "GEHEIM";
    // The relative target resolves from within "web" to the file beside it. The call throws if the
    // link already exists.
    fs::create_symlink("../geheim.html", basis / "web" / "ausweg.html");
    Schema::Dienste dienste;
    dienste.werkbank = [](const std::string&, const std::string& weg, const Schema::Koerper&) {
      // The added slash lets a trailing ".." match too: "/a/.." becomes "/a/../".
      std::string enden = weg + "/";
      if (enden.find("/../") != std::string::npos || weg.find('\0') != std::string::npos) std::abort();
      return Lieferung::json(200, {{"labor", true}});
    };
    dienste.messplatz = dienste.werkbank;
    dienste.werkstatt = [](const std::string&, const std::string&, const Schema::Koerper&) {
      return Lieferung::json(404, {{"api", true}});
    };
    return Schema(basis / "web", dienste);
  }();
  return einziges;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  std::string text(reinterpret_cast<const char*>(daten), groesse);
  // The second form puts the input behind a fixed scheme and host, so arbitrary bytes reach the
  // path handling directly.
  for (const std::string& uri : {text, "phasenhof://app/" + text}) {
    std::string pfad = Schema::pfadAus(uri);
    Lieferung antwort = schema().beantworten("GET", pfad, std::nullopt);
    if (antwort.daten.find("GEHEIM") != std::string::npos) std::abort();
    if (auto geholt = schema().holen(uri); geholt && geholt->daten.find("GEHEIM") != std::string::npos) std::abort();
  }
  return 0;
}
