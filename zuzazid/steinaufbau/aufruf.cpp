/*
 * Turns the argument vector into an Aufruf: two fixed paths, then options that each take one
 * value. Numbers are converted here, with different strictness: a thread count falls back to 1,
 * while a --setze value that cannot be read is an error. Whether a measurement name or a --setze
 * key exists is not checked here.
 */
#include "zuzazid/steinaufbau/aufruf.h"

#include <climits>
#include <stdexcept>
#include <string_view>

#include "zuzazid/steinaufbau/zahl.h"

namespace zuzazid {

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be local to this file.
const char* const kAufrufText =
    "Aufruf: steinaufbau KATALOGORDNER AUFBAU.json [--setze platz.wert=zahl ...] "
    "[--messung auslese|bell|alles|keine] [--threads N]";

namespace {

bool ist_leer(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Like atoi (white space, sign, leading digits; 0 without digits), but saturating instead of
// overflowing; anything below 2 means one thread.
int thread_zahl(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && ist_leer(text[i])) ++i;
  bool negativ = false;
  // The increment steps past either sign, though just a minus sets the flag.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativ = text[i++] == '-';
  long long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Clamping after each digit keeps n at INT_MAX or below, so n * 10 + 9 fits in long long
    // however many digits follow.
    n = std::min<long long>(n * 10 + (text[i] - '0'), INT_MAX);
  }
  if (negativ || n < 2) return 1;
  return static_cast<int>(n);
}

double setze_zahl(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && ist_leer(text[i])) ++i;
  double wert = 0;
  // zahl_lesen returns how many characters it used; 0 means that no finite number starts here.
  if (zahl_lesen(std::string_view(text).substr(i), wert) == 0) {
    throw std::runtime_error("--setze: keine endliche Zahl: " + text);
  }
  return wert;
}

}  // namespace

// Looks at every argument, even one in the place of an option's value. It has to be asked before
// lies_aufruf, which throws on a lone --help because argc is then below 3.
bool hilfe_verlangt(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view wort = argv[i];
    if (wort == "--help" || wort == "-h") return true;
  }
  return false;
}

Aufruf lies_aufruf(int argc, const char* const* argv, int standard_threads) {
  if (argc < 3) throw std::runtime_error(kAufrufText);
  Aufruf a;
  a.katalog = argv[1];
  a.aufbau = argv[2];
  a.threads = standard_threads < 2 ? 1 : standard_threads;
  for (int i = 3; i < argc; i += 2) {
    const std::string wort = argv[i];
    // An option without a value gets the same message as an unknown one, so argv[i + 1] below
    // always exists.
    if (i + 1 >= argc || (wort != "--setze" && wort != "--messung" && wort != "--threads")) {
      throw std::runtime_error("unbekannte Angabe: " + wort);
    }
    const std::string arg = argv[i + 1];
    if (wort == "--setze") {
      // Splits at the first equals sign, so the key can never contain one.
      const auto gleich = arg.find('=');
      if (gleich == std::string::npos) throw std::runtime_error("--setze braucht platz.wert=zahl");
      a.setze[arg.substr(0, gleich)] = setze_zahl(arg.substr(gleich + 1));
    } else if (wort == "--messung") {
      a.messung = arg;
    } else {
      a.threads = thread_zahl(arg);
    }
  }
  return a;
}

}  // namespace zuzazid
