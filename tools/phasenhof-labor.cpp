// phasenhof-labor: the diamond lab from the command line, for people and tests.
//   phasenhof-labor pico [--tempo X]   each line of standard input through the simulated controller; prints
//                                      one reply line per line (tempo 1 sleeps as the real device would)
//   phasenhof-labor messplatz METHOD PATH [BODY] [--bis-fertig]
//                                      one request to the measurement station (PATH below its lab root, as
//                                      "/api/zustand"); prints status, content type and body, each on a line;
//                                      --bis-fertig then follows "/api/lauf" until the run has ended and
//                                      prints its final record
//   phasenhof-labor werkbank METHOD PATH [BODY]
//                                      one request to the workbench (PATH below its lab root, as
//                                      "/api/katalog"); prints status, content type, download name (an empty
//                                      line when the reply is no download) and body, each on a line
//   phasenhof-labor --help               this usage on standard output
// Every mode is one function in the table below.
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "labor/gedachter_pico.h"
#include "labor/messplatz.h"
#include "labor/werkbank.h"
#include "labor/zuzazid_zahlen.h"
#include "labor/zuzazidlabor.h"

namespace {

using Argumente = std::vector<std::string>;

constexpr const char* kAufruf =
    "Aufruf: phasenhof-labor pico [--tempo X]\n"
    "        phasenhof-labor messplatz METHODE WEG [KOERPER] [--bis-fertig]\n"
    "        phasenhof-labor werkbank METHODE WEG [KOERPER]\n";

int nutzung() {
  std::cerr << kAufruf;
  return 2;
}

int pico(const Argumente& argumente) {
  double tempo = 1.0;
  for (std::size_t i = 0; i < argumente.size(); ++i) {
    if (argumente[i] == "--tempo" && i + 1 < argumente.size()) {
      const std::optional<double> x = zuzazid::strengeZahl(argumente[++i]);
      if (!x) return nutzung();
      tempo = *x;
    } else {
      return nutzung();
    }
  }
  GedachterPico gedacht(tempo);
  std::string zeile;
  while (std::getline(std::cin, zeile)) {
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    std::cout << gedacht.befehl(zeile) << '\n' << std::flush;
  }
  return 0;
}

int messplatz(const Argumente& argumente) {
  std::vector<std::string> teile;
  bool bisFertig = false;
  for (const std::string& a : argumente) {
    if (a == "--bis-fertig") {
      bisFertig = true;
    } else {
      teile.push_back(a);
    }
  }
  if (teile.size() < 2 || teile.size() > 3) return nutzung();
  Messplatz& platz = Messplatz::shared();
  const std::optional<std::string> koerper = teile.size() == 3 ? std::optional<std::string>(teile[2]) : std::nullopt;
  const Lieferung l = platz.antwort(teile[0], teile[1], koerper);
  std::cout << l.status << '\n' << l.art << '\n' << l.daten << '\n' << std::flush;
  if (!bisFertig) return 0;
  while (true) {
    const Lieferung lauf = platz.antwort("GET", "/api/lauf", std::nullopt);
    const nlohmann::json satz = nlohmann::json::parse(lauf.daten, nullptr, false);
    if (!satz.is_object() || satz.contains("leer") || satz.value("laeuft", true) == false) {
      std::cout << lauf.daten << '\n';
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int werkbank(const Argumente& teile) {
  if (teile.size() < 2 || teile.size() > 3) return nutzung();
  const std::optional<std::string> koerper = teile.size() == 3 ? std::optional<std::string>(teile[2]) : std::nullopt;
  const Lieferung l = Werkbank::antwort(teile[0], teile[1], koerper);
  std::cout << l.status << '\n' << l.art << '\n' << l.ablage.value_or("") << '\n' << l.daten << '\n' << std::flush;
  return 0;
}

const std::map<std::string, std::function<int(const Argumente&)>> kArten = {
    {"pico", pico},
    {"messplatz", messplatz},
    {"werkbank", werkbank},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return nutzung();
  // Only in the mode's place: later words are a request's path and body, which may be anything.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::cout << kAufruf;
    return 0;
  }
  const auto art = kArten.find(argv[1]);
  if (art == kArten.end()) return nutzung();
  return art->second(Argumente(argv + 2, argv + argc));
}
