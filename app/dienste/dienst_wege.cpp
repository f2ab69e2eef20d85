#include "dienste/dienst_wege.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "dienste/dienst_speicher.h"
#include "dienste/dienst_zaehlung.h"
#include "dienste/werkstatt.h"
#include "gemeinsam/anfrage_json.h"
#include "gemeinsam/json_feld.h"
#include "gemeinsam/json_ganzzahl.h"
#include "kern/kern.h"
#include "plattform/marke.h"
#include "profi/auftraege.h"
#include "profi/profi_fehler.h"
#include "profi/rechnen.h"

using nlohmann::json;

namespace dienst {
namespace {

constexpr int64_t kHoechstensSchuesse = 1'048'576;

// What a run's work holds on the service's budget, taken before it is allocated: the body parsed (the
// parser's buffer and the text it makes) and its program copied, a few times the body; then, once the
// program is prepared, the shots (the library's words, at most three of 8 bytes a shot, and the field of a
// byte a qubit), the tally of the distinct answers with their keys, and the reply text, whose answers have
// a known width.
constexpr uint64_t kJeKoerperbyte = 4;
constexpr uint64_t kJeSchuss = 24;
constexpr uint64_t kJeVerschiedene = 112;  // the tally while it grows, its values, their keys and counts
constexpr uint64_t kJeEintrag = 3 + 7 + 1;  // quotes, colon, a count of up to 1,048,576, comma
constexpr uint64_t kAntwortRest = 4096;     // the reply's other members and its head

uint64_t laufBrauchtSpeicher(const Vorbereitet& v, int64_t schuesse) {
  const int64_t q = v.qubits;
  const int64_t verschieden = q >= 62 ? schuesse : std::min<int64_t>(schuesse, int64_t{1} << q);
  const uint64_t feld = static_cast<uint64_t>(schuesse) * (kJeSchuss + static_cast<uint64_t>(std::max<int64_t>(q, 1)));
  return feld + static_cast<uint64_t>(verschieden) * (kJeVerschiedene + kJeEintrag + antwortBreite(v)) + kAntwortRest;
}

// A route of the service has run something in the library since the last clean-up.
std::atomic<bool> kernBenutzt{false};

// A JSON number with a whole value that fits 64 signed bits; anything else counts as absent.
std::optional<int64_t> ganz(const json& objekt, const char* schluessel) {
  return gemeinsam::ganzzahl(objekt, schluessel, gemeinsam::Ganzzahlregel::ganzerWert);
}

// OpenQASM when the text names it anywhere, in any case; searched in place, as the text may be large.
ProgrammFormat formatVon(std::string_view programm) {
  constexpr std::string_view kWort = "OPENQASM";
  const auto gleich = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; };
  return std::search(programm.begin(), programm.end(), kWort.begin(), kWort.end(), gleich) != programm.end()
             ? ProgrammFormat::qasm
             : ProgrammFormat::eigen;
}

Lauf neuerLauf(std::string programm, const Einstellungen& einstellungen) {
  Lauf lauf;
  lauf.titel = "Dienst";
  lauf.format = formatVon(programm);
  lauf.text = std::move(programm);
  lauf.einstellungen = einstellungen;
  return lauf;
}

// The service description: the library's version and capabilities do not change while the process runs,
// so they are asked once (asking waits for the library while it computes).
std::atomic<const json*> infoFertig{nullptr};

json info() {
  if (const json* fertig = infoFertig.load(std::memory_order_acquire)) return *fertig;
  static const json* einmal = [] {
    auto* i = new json{{"version", Kern::version()},
                       {"faehigkeiten", Kern::faehigkeiten()},
                       {"wege",
                        {"GET /v1/info", "POST /v1/run", "POST /v1/expectation",
                         "/api/… wie " + std::string(marke::seitenHost)}}};
    infoFertig.store(i, std::memory_order_release);
    return i;
  }();
  return *einmal;
}

Lieferung rechnen(const json& koerper) {
  const auto beginn = std::chrono::steady_clock::now();
  // The program is read where the parsed body holds it: a large text is not copied once more.
  const json* programm = gemeinsam::feld(koerper, "program");
  if (!programm || !programm->is_string())
    return Lieferung::fehler(400, "„program“ fehlt: OpenQASM oder Phasenhof-Format als Text.");
  const std::string& text = programm->get_ref<const std::string&>();
  Einstellungen e;
  if (const auto schuesse = ganz(koerper, "shots")) e.schuesse = std::clamp<int64_t>(*schuesse, 1, kHoechstensSchuesse);
  if (const auto seed = ganz(koerper, "seed")) e.startwert = *seed;
  const std::optional<std::string> genau = gemeinsam::text(koerper, "precision");
  const std::optional<std::string> geraet = gemeinsam::text(koerper, "device");
  const std::optional<Kern::Genauigkeit> g = genau ? Kern::genauigkeitAus(*genau) : e.genau;
  const std::optional<Kern::Geraet> d = geraet ? Kern::geraetAus(*geraet) : e.geraet;
  if (!g || !d) return Lieferung::fehler(400, "precision exact|single, device auto|cpu|gpu");
  e.genau = *g;
  e.geraet = *d;

  // Prepared once, run once, counted once: the service keeps no history and needs no histogram.
  kernBenutzt = true;
  ProfiRechner::Stichprobe s = ProfiRechner::stichprobe(text, formatVon(text), e, [&](const Vorbereitet& v) {
    speicherBrauchen(laufBrauchtSpeicher(v, e.schuesse));
  });
  if (s.fehler) return Lieferung::json(400, {{"error", *s.fehler}, {"line", s.fehlerZeile ? json(*s.fehlerZeile) : json(nullptr)}});
  std::vector<gemeinsam::Antwortzahl> zahlen = gemeinsam::feldZaehlen(*s.feld, s.programm.qubits, e.schuesse);
  s.feld.reset();
  const Rechenweg& weg = *s.weg;
  const double gesamt = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
  // The reply is written straight from the tally: a tree of a million answers would cost many times it.
  return Lieferung::roh(mitZaehlung(
      s.programm, zahlen,
      {{"qubits", s.programm.qubits},
       {"shots", e.schuesse},
       {"seed", e.startwert},
       {"method", weg.verfahren},
       {"device", weg.geraet},
       {"precision", weg.genauigkeit},
       {"norm_error", weg.normfehler},
       {"seconds", {{"parse", weg.lesen}, {"simulate", weg.rechnen}, {"sample", weg.ziehen}, {"total", gesamt}}}}));
}

Lieferung erwartung(const json& koerper) {
  std::optional<std::string> programm = gemeinsam::text(koerper, "program");
  const std::optional<std::string> pauli = gemeinsam::text(koerper, "pauli");
  if (!programm || !pauli) return Lieferung::fehler(400, "„program“ und „pauli“ (zum Beispiel \"Z0 Z1\") fehlen.");
  kernBenutzt = true;
  try {
    const Erwartung e = ProfiRechner::erwartung(neuerLauf(std::move(*programm), Einstellungen{}), *pauli);
    return Lieferung::json(200, {{"pauli", e.pauli}, {"value", e.wert}});
  } catch (const ProfiFehler& f) {
    return Lieferung::json(400, {{"error", f.text}});
  } catch (const std::exception& f) {
    return Lieferung::json(500, {{"error", f.what()}});
  }
}

}  // namespace

bool sofort(const std::string& methode, const std::string& pfad) {
  if (pfad == "/v1/info") return methode != "GET" || infoFertig.load(std::memory_order_acquire) != nullptr;
  if (pfad == "/v1/run" || pfad == "/v1/expectation") return methode != "POST";
  if (pfad.rfind("/api/", 0) == 0) return methode == "GET" && (pfad == "/api/status" || pfad == "/api/session");
  return true;
}

bool ohneKern(const std::string& methode, const std::string& pfad) {
  return pfad.rfind("/api/", 0) == 0 && !(methode == "GET" && pfad == "/api/mac");
}

std::optional<Lieferung> vorab(const std::string&, const std::string& pfad, uint64_t laenge) {
  if (pfad.rfind("/api/", 0) == 0 && laenge > Werkstatt::kKoerperHoechstens) return Werkstatt::zuGross();
  return std::nullopt;
}

void aufraeumen() {
  if (!kernBenutzt.exchange(false)) return;
  // A run of one qubit finds no spare state of its size, and the library lets the states it keeps for its
  // next run go (up to two of up to 256 MiB each).
  Einstellungen e;
  e.schuesse = 1;
  ProfiRechner::stichprobe("QUBITS 1\nT 0\n", ProgrammFormat::eigen, e);
}

Lieferung antwort(const std::string& methode, const std::string& pfad, const std::string& koerper) {
  // Only the routes that read the body parse it; the job service reads its own.
  if (methode == "GET" && pfad == "/v1/info") return Lieferung::json(200, info());
  try {
    if (methode == "POST" && pfad == "/v1/run") {
      speicherBrauchen(koerper.size() * kJeKoerperbyte);
      return rechnen(anfrage_json::objekt(koerper));
    }
    if (methode == "POST" && pfad == "/v1/expectation") {
      speicherBrauchen(koerper.size() * kJeKoerperbyte);
      return erwartung(anfrage_json::objekt(koerper));
    }
  } catch (const Speichermangel& f) {
    return Lieferung::fehler(503, f.what());
  }
  if (pfad.rfind("/api/", 0) == 0) return Werkstatt::shared().antwort(methode, pfad, std::string_view(koerper));
  return Lieferung::fehler(404, "Unbekannter Weg. GET /v1/info zeigt alle.");
}

}  // namespace dienst
