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

// What a run's work holds on the service's budget: the body parsed (the parser's buffer and the text it
// makes) and its program copied, a few times the body; the shot field (at most 60 qubits a shot) with its tally; then, once the qubits are known,
// the named answers, the reply object and its text for every distinct answer.
constexpr uint64_t kJeKoerperbyte = 4;
constexpr uint64_t kJeSchuss = 80;
uint64_t jeAntwort(int64_t qubits) { return 2 * static_cast<uint64_t>(qubits) + 200; }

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

Lieferung rechnen(const json& koerper, Arbeitsanteil& anteil) {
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
  anteil.mehr(static_cast<uint64_t>(e.schuesse) * kJeSchuss);
  ProfiRechner::Stichprobe s = ProfiRechner::stichprobe(text, formatVon(text), e);
  if (s.fehler) return Lieferung::json(400, {{"error", *s.fehler}, {"line", s.fehlerZeile ? json(*s.fehlerZeile) : json(nullptr)}});
  const int64_t q = s.programm.qubits;
  const int64_t verschieden = q >= 62 ? e.schuesse : std::min<int64_t>(e.schuesse, int64_t{1} << q);
  anteil.mehr(static_cast<uint64_t>(verschieden) * jeAntwort(q));
  json counts = zaehlen(s.programm, *s.feld, e.schuesse);
  const Rechenweg& weg = *s.weg;
  const double gesamt = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
  return Lieferung::json(200,
          {{"counts", std::move(counts)},
           {"qubits", s.programm.qubits},
           {"shots", e.schuesse},
           {"seed", e.startwert},
           {"method", weg.verfahren},
           {"device", weg.geraet},
           {"precision", weg.genauigkeit},
           {"norm_error", weg.normfehler},
           {"seconds", {{"parse", weg.lesen}, {"simulate", weg.rechnen}, {"sample", weg.ziehen}, {"total", gesamt}}}});
}

Lieferung erwartung(const json& koerper) {
  std::optional<std::string> programm = gemeinsam::text(koerper, "program");
  const std::optional<std::string> pauli = gemeinsam::text(koerper, "pauli");
  if (!programm || !pauli) return Lieferung::fehler(400, "„program“ und „pauli“ (zum Beispiel \"Z0 Z1\") fehlen.");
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

Lieferung antwort(const std::string& methode, const std::string& pfad, const std::string& koerper) {
  // Only the routes that read the body parse it; the job service reads its own.
  if (methode == "GET" && pfad == "/v1/info") return Lieferung::json(200, info());
  if (methode == "POST" && pfad == "/v1/run") {
    Arbeitsanteil anteil(koerper.size() * kJeKoerperbyte);
    return rechnen(anfrage_json::objekt(koerper), anteil);
  }
  if (methode == "POST" && pfad == "/v1/expectation") {
    const Arbeitsanteil anteil(koerper.size() * kJeKoerperbyte);
    return erwartung(anfrage_json::objekt(koerper));
  }
  if (pfad.rfind("/api/", 0) == 0) return Werkstatt::shared().antwort(methode, pfad, std::string_view(koerper));
  return Lieferung::fehler(404, "Unbekannter Weg. GET /v1/info zeigt alle.");
}

}  // namespace dienst
