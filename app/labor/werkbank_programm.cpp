/*
 * Runs a helper program as a child process and turns its output into a JSON object or a
 * ZuzazidFehler. A call waits for a slot, runs the child, then checks start, time limit, exit
 * status and output in that order, so the earliest cause is the one reported. The slots belong to
 * one Programme object, so callers share the limit of two only when they share the object, as
 * through geteilt().
 */
#include "labor/werkbank_programm.h"

#include <thread>
#include <utility>

#include "labor/zuzazid_fehler.h"
#include "labor/zuzazidlabor.h"
#include "plattform/kindprozess.h"
#include "plattform/utf8.h"

namespace Werkbank {
namespace {

// Gives the slot back on every way out.
class Platz {
 public:
  // Takes over a slot that is already acquired; it does not wait for one itself.
  explicit Platz(std::counting_semaphore<2>& plaetze) : plaetze_(plaetze) {}
  ~Platz() { plaetze_.release(); }
  // A copy would give the same slot back twice.
  Platz(const Platz&) = delete;
  Platz& operator=(const Platz&) = delete;

 private:
  std::counting_semaphore<2>& plaetze_;
};

bool leer(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

int threads(unsigned kerne) {
  // This also covers 0, which hardware_concurrency returns when the count is unknown.
  if (kerne < 4) return 2;
  if (kerne < 16) return static_cast<int>(kerne / 2);
  return 8;
}

const std::string& threads() {
  static const std::string text = std::to_string(threads(std::thread::hardware_concurrency()));
  return text;
}

std::string fehlertext(const std::string& bytes) {
  const std::string text = plattform::gueltigesUtf8(bytes);
  size_t anfang = 0, ende = text.size();
  while (anfang < ende && leer(text[anfang])) ++anfang;
  while (ende > anfang && leer(text[ende - 1])) --ende;
  if (anfang == ende) return "Rechenprogramm meldet einen Fehler";
  // The last 300 code points: step back over 300 lead bytes (never into the middle of a sequence).
  size_t schnitt = ende;
  int zeichen = 0;
  while (schnitt > anfang && zeichen < 300) {
    --schnitt;
    // Continuation bytes have the form 10xxxxxx and are not counted: a two-byte "ü" takes two
    // steps back but counts once.
    if ((static_cast<unsigned char>(text[schnitt]) & 0xC0) != 0x80) ++zeichen;
  }
  return text.substr(schnitt, ende - schnitt);
}

Programme::Programme(std::filesystem::path helfer, Rechengrenzen grenzen)
    : helfer_(std::move(helfer)), grenzen_(grenzen) {}

Programme& Programme::geteilt() {
  static Programme programme(Zuzazidlabor::helfer());
  return programme;
}

nlohmann::json Programme::programm(const std::string& name, const std::vector<std::string>& argumente,
                                   const std::optional<std::string>& eingabe) {
  if (!rechnen_.try_acquire_for(grenzen_.warten)) {
    throw ZuzazidFehler("Gerade rechnet die Werkbank schon zweimal. Bitte gleich noch einmal.");
  }
  // Must follow the successful acquire; built earlier, it would release a slot never taken when
  // the wait times out.
  Platz platz(rechnen_);
  plattform::KindAuftrag auftrag;
  auftrag.programm = (helfer_ / name).string();
  auftrag.argumente = argumente;
  // Without input the child reads an empty standard input.
  auftrag.eingabe = eingabe ? *eingabe : std::string();
  auftrag.fehler = plattform::Fehlerausgabe::getrennt;
  auftrag.grenze = grenzen_.laufen;
  auftrag.nachfrist = grenzen_.nachfrist;
  // Started after the wait for a slot, so the reported time is the child's alone.
  const auto anfang = std::chrono::steady_clock::now();
  const plattform::KindErgebnis lauf = plattform::kindLaufen(auftrag);
  // Comes before the checks, so runs that fail or time out are reported too.
  if (beobachter && lauf.gestartet) beobachter(name, std::chrono::steady_clock::now() - anfang);
  if (!lauf.gestartet) throw ZuzazidFehler("Das Rechenprogramm " + name + " fehlt in der App.");
  if (lauf.zeitUeberschritten) throw ZuzazidFehler("Die Rechnung hat zu lange gedauert.");
  if (lauf.status != 0) throw ZuzazidFehler(fehlertext(lauf.fehlerausgabe));
  // Parsing without exceptions yields a discarded value for bad text, which the next test rejects
  // along with arrays and plain values.
  nlohmann::json antwort = nlohmann::json::parse(lauf.ausgabe, nullptr, false);
  if (!antwort.is_object()) throw ZuzazidFehler("Antwort des Rechenprogramms nicht lesbar.");
  return antwort;
}

}  // namespace Werkbank
