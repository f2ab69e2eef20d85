// phasenhof-labor: the diamond lab from the command line, for people and tests.
//   phasenhof-labor pico [--tempo X]   each line of standard input through the simulated controller; prints
//                                      one reply line per line (tempo 1 sleeps as the real device would)
// Every mode is one function in the table below.
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "labor/gedachter_pico.h"
#include "labor/zuzazidlabor.h"

namespace {

using Argumente = std::vector<std::string>;

int nutzung() {
  std::cerr << "Aufruf: phasenhof-labor pico [--tempo X]\n";
  return 2;
}

int pico(const Argumente& argumente) {
  double tempo = 1.0;
  for (std::size_t i = 0; i < argumente.size(); ++i) {
    if (argumente[i] == "--tempo" && i + 1 < argumente.size()) {
      const std::optional<double> x = GedachterPico::strengeZahl(argumente[++i]);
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

const std::map<std::string, std::function<int(const Argumente&)>> kArten = {
    {"pico", pico},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return nutzung();
  const auto art = kArten.find(argv[1]);
  if (art == kArten.end()) return nutzung();
  return art->second(Argumente(argv + 2, argv + argc));
}
