#include "kern/kern.h"

#include "phasenhof.h"
#include "plattform/rechner.h"
#include "plattform/utf8.h"

namespace Kern {
namespace {

const nlohmann::json& nichtVerfuegbar() {
  static const nlohmann::json antwort = {{"error", "Rechenkern nicht verfügbar"}};
  return antwort;
}

// The library's text, copied at once; invalid UTF-8 would make a later dump throw.
std::string kopie(const char* text) { return plattform::gueltigesUtf8(text != nullptr ? text : ""); }

// The parsed object, or nothing when the text is not a JSON object.
std::optional<nlohmann::json> objekt(const std::string& text) {
  nlohmann::json wert = nlohmann::json::parse(text, nullptr, false);
  if (wert.is_discarded() || !wert.is_object()) return std::nullopt;
  return wert;
}

// A text goes to the library up to its first zero character, zero-terminated.
std::string bisNull(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// The most shots the library keeps: a larger count cannot match its stored field.
constexpr int64_t hoechsteSchuesse = 1048576;

}  // namespace

Tor& tor() {
  static Tor* einziges = new Tor(echteBibliothek(), threadsFuer(plattform::aktiveKerne()));  // lives to the end
  return *einziges;
}

namespace {
thread_local Auftraggeber* aktueller = nullptr;
}  // namespace

void Auftraggeber::abbrechen() {
  std::lock_guard halt(sperre_);
  abgebrochen_ = true;
  if (drinnen_) drinnen_();
}

bool Auftraggeber::abgebrochen() const {
  std::lock_guard halt(sperre_);
  return abgebrochen_;
}

Fuer::Fuer(Auftraggeber& wer) : vorher_(aktueller) { aktueller = &wer; }
Fuer::~Fuer() { aktueller = vorher_; }

int threadsFuer(long aktiveKerne) {
  if (aktiveKerne < 2) return 1;
  if (aktiveKerne > 20) return 20;
  return static_cast<int>(aktiveKerne);
}

Bibliothek echteBibliothek() {
  return Bibliothek{ph_start,     ph_rechnen,    ph_version, ph_faehigkeiten,
                    ph_abbrechen, ph_fortschritt, ph_qasm,   ph_feld};
}

Tor::Tor(Bibliothek bibliothek, int threads) : bib_(bibliothek), threads_(threads) {}

bool Tor::gestartet() {
  std::call_once(start_, [this] { gestartet_ = bib_.start(threads_) == 0; });
  return gestartet_;
}

std::string Tor::version() { return kopie(bib_.version()); }

nlohmann::json Tor::faehigkeiten() {
  if (!gestartet()) return nlohmann::json::object();
  std::string text;
  {
    std::lock_guard halt(faehigkeitenSperre_);
    text = kopie(bib_.faehigkeiten());
  }
  return objekt(text).value_or(nlohmann::json::object());
}

nlohmann::json Tor::rechnenOhneSperre(std::string_view programm) {
  if (!gestartet()) return nichtVerfuegbar();
  const std::string text = bisNull(programm);
  // With the lock held no other run is inside the library: while `wer`'s run is, its cancel reaches the
  // library, and only then.
  Auftraggeber* wer = aktueller;
  if (wer) {
    std::lock_guard halt(wer->sperre_);
    if (wer->abgebrochen_) return {{"error", "Cancelled"}};
    wer->drinnen_ = bib_.abbrechen;
  }
  std::string roh = kopie(bib_.rechnen(text.c_str(), text.size()));
  if (wer) {
    std::lock_guard halt(wer->sperre_);
    wer->drinnen_ = nullptr;
    // A cancel that came as the run began may have been cleared by the library's start: the caller still
    // asked for it.
    if (wer->abgebrochen_) return {{"error", "Cancelled"}};
  }
  std::optional<nlohmann::json> antwort = objekt(roh);
  if (!antwort) return {{"error", "Unerwartete Antwort des Rechenkerns"}};
  return std::move(*antwort);
}

nlohmann::json Tor::rechnen(std::string_view programm) {
  std::lock_guard halt(sperre_);
  return rechnenOhneSperre(programm);
}

MitFeld Tor::rechnenMitFeld(std::string_view programm, int64_t schuesse, int qubits) {
  std::lock_guard halt(sperre_);
  MitFeld ergebnis{rechnenOhneSperre(programm), std::nullopt};
  if (ergebnis.antwort.contains("error") || qubits < 1 || qubits > 64) return ergebnis;
  if (schuesse < 0 || schuesse > hoechsteSchuesse) return ergebnis;
  std::vector<uint8_t> feld(static_cast<size_t>(schuesse) * static_cast<size_t>(qubits), 0);
  if (bib_.feld(feld.data(), static_cast<size_t>(schuesse), qubits) == 0) ergebnis.feld = std::move(feld);
  return ergebnis;
}

Antwort Tor::rechnen(const Auftrag& auftrag) { return Antwort::aus(rechnen(auftrag.text())); }

Antwort Tor::rechnenMitFeld(const Auftrag& auftrag) {
  const int qubits = auftrag.qubits >= 1 && auftrag.qubits <= 64 ? static_cast<int>(auftrag.qubits) : 0;
  MitFeld ergebnis = rechnenMitFeld(auftrag.text(), auftrag.schuesse, qubits);
  Antwort antwort = Antwort::aus(std::move(ergebnis.antwort));
  if (antwort.fertig()) antwort.feld = std::move(ergebnis.feld);
  return antwort;
}

nlohmann::json Tor::qasm(std::string_view text) {
  const std::string quelle = bisNull(text);
  std::optional<nlohmann::json> antwort = objekt(kopie(bib_.qasm(quelle.c_str(), quelle.size())));
  if (!antwort) return {{"error", "Unerwartete Antwort des OpenQASM-Lesers"}};
  return std::move(*antwort);
}

void Tor::abbrechen() { bib_.abbrechen(); }

double Tor::fortschritt() { return bib_.fortschritt(); }

void treiberLaden() { ph_treiber_laden(); }

int threads() { return tor().threads(); }
std::string version() { return tor().version(); }
nlohmann::json faehigkeiten() { return tor().faehigkeiten(); }
nlohmann::json rechnen(std::string_view programm) { return tor().rechnen(programm); }
MitFeld rechnenMitFeld(std::string_view programm, int64_t schuesse, int qubits) {
  return tor().rechnenMitFeld(programm, schuesse, qubits);
}
Antwort rechnen(const Auftrag& auftrag) { return tor().rechnen(auftrag); }
Antwort rechnenMitFeld(const Auftrag& auftrag) { return tor().rechnenMitFeld(auftrag); }
nlohmann::json qasm(std::string_view text) { return tor().qasm(text); }
void abbrechen() { tor().abbrechen(); }
double fortschritt() { return tor().fortschritt(); }

}  // namespace Kern
