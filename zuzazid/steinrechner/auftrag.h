// Reader of the diamond job text (header PHASENHOF_ZUZAZID_V1, one command per line) and the run of
// a whole job on one Maschine. Errors are exceptions carrying the German message; one thread.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace steinrechner {

// One command line with its arguments read by the command's schema and checked.
struct Befehl {
  std::string name;
  std::string zeile;               // the line after the comment cut
  std::vector<std::string> woerter;  // word arguments in order
  std::vector<double> zahlen;        // number arguments in order
};

// Reads the job text line by line. The header is checked on the first line that has a word;
// every later line with a word is one command.
class Leser {
 public:
  explicit Leser(std::istream& ein) : ein_(ein) {}
  // Next command, or false at the end of input. Fails with "leerer Auftrag" when the input ends
  // before a header line, "Eingabe nicht lesbar" when reading fails and "Zeile zu lang: ..." for a
  // line longer than kZeileHoechstens bytes.
  bool naechster(Befehl& b);

 private:
  bool zeile_lesen(std::string& zeile);

  std::istream& ein_;
  std::vector<char> puffer_;
  bool kopf_ = false;
};

// Runs the whole job and returns the output document (with its line end).
std::string fuehre_aus(std::istream& ein, int threads);

// Limits on counts and step numbers so that no job runs unbounded.
constexpr long kProbenHoechstens = 1000;       // MITTEL sample count
constexpr long kKurvePunkteHoechstens = 10000;  // KURVE points (one steady state each)
constexpr long kSchritteHoechstens = 1000000;   // LIES steps and LEUCHTKURVE points
constexpr size_t kZeileHoechstens = 1 << 20;    // bytes of one job line

}  // namespace steinrechner
