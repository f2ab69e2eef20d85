// profi-probe: drives the application's Pro model from the command line, for tests and for looking at what
// the model makes of a program. Not installed.
//   profi-probe vorbereiten FILE [--format qasm|eigen]   the prepared program as JSON, or the German error
//                                                        and its line on standard error (exit status 1)
//   profi-probe kern                                     the gateway's version, threads and capabilities
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "kern/kern.h"
#include "profi/profi_fehler.h"
#include "profi/vorbereiten.h"

namespace {

int nutzung() {
  std::cerr << "usage: profi-probe vorbereiten FILE|- [--format qasm|eigen]\n"
               "       profi-probe kern\n";
  return 2;
}

bool lies(const std::string& datei, std::string& text) {
  std::stringstream s;
  if (datei == "-") {
    s << std::cin.rdbuf();
  } else {
    std::ifstream f(datei, std::ios::binary);
    if (!f) return false;
    s << f.rdbuf();
  }
  text = s.str();
  return true;
}

// Without --format: OpenQASM for a ".qasm" file or a text that names OPENQASM, else the native format.
ProgrammFormat vermutetesFormat(const std::string& datei, const std::string& text) {
  const bool qasmEndung = datei.size() >= 5 && datei.compare(datei.size() - 5, 5, ".qasm") == 0;
  return qasmEndung || text.find("OPENQASM") != std::string::npos ? ProgrammFormat::qasm : ProgrammFormat::eigen;
}

int vorbereiten(int argc, char** argv) {
  if (argc != 3 && argc != 5) return nutzung();
  const std::string datei = argv[2];
  std::string text;
  if (!lies(datei, text)) {
    std::cerr << "profi-probe: " << datei << " lässt sich nicht lesen\n";
    return 2;
  }
  ProgrammFormat format = vermutetesFormat(datei, text);
  if (argc == 5) {
    const auto gewaehlt = std::string_view(argv[3]) == "--format" ? programm_format::aus(argv[4]) : std::nullopt;
    if (!gewaehlt) return nutzung();
    format = *gewaehlt;
  }
  try {
    const Vorbereitet v = ProfiRechner::vorbereiten(text, format);
    nlohmann::json cregs = nlohmann::json::array();
    for (const auto& [name, groesse] : v.cregs) cregs.push_back({name, groesse});
    const nlohmann::json o = {{"qubits", v.qubits}, {"zeilen", v.zeilen}, {"clbits", v.clbits},
                              {"mess", v.mess},     {"cregs", cregs},    {"dynamisch", v.dynamisch}};
    std::cout << o.dump(2) << "\n";
    return 0;
  } catch (const ProfiFehler& e) {
    std::cerr << "fehler: " << e.text << "\n";
    if (e.zeile) std::cerr << "zeile: " << *e.zeile << "\n";
    return 1;
  }
}

int kern() {
  const nlohmann::json o = {
      {"version", Kern::version()}, {"threads", Kern::threads()}, {"faehigkeiten", Kern::faehigkeiten()}};
  std::cout << o.dump(2) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return nutzung();
  const std::string_view befehl = argv[1];
  if (befehl == "vorbereiten") return vorbereiten(argc, argv);
  if (befehl == "kern" && argc == 2) return kern();
  return nutzung();
}
