#include "dienste/werkstatt.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>

#include "dienste/auftragsstatus.h"
#include "dienste/versuche.h"
#include "gemeinsam/anfrage_json.h"
#include "kern/kern.h"
#include "plattform/maschine.h"
#include "plattform/serielle_reihe.h"
#include "plattform/uuid.h"
#include "plattform/zeit.h"

using nlohmann::json;

namespace {

std::string jetzt() { return plattform::isoMillisekunden(std::chrono::system_clock::now()); }

// 32 lower-case hexadecimal digits of a fresh random UUID.
std::string neueId() {
  const plattform::Uuid uuid = plattform::Uuid::neu();
  std::string id;
  for (char c : uuid.text()) {
    if (c != '-') id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return id;
}

// The one job worker of the process. It outlives every service, so a job never ends a service's life on
// its own thread. `jetzt` is the gateway of the job being run (for closing to cancel), under `sperre`.
struct Arbeiter {
  plattform::SerielleReihe reihe;
  std::mutex sperre;
  std::condition_variable fertig;
  bool geschlossen = false;
  Kern::Tor* jetzt = nullptr;
};

Arbeiter& arbeiter() {
  static auto* einziger = new Arbeiter();
  return *einziger;
}

// Runs `job`, whose runs go through `kern`, on the worker, unless the worker is closed by then.
void einreihen(Kern::Tor& kern, std::function<void()> job) {
  arbeiter().reihe.einreihen([tor = &kern, job = std::move(job)] {
    Arbeiter& a = arbeiter();
    {
      std::lock_guard<std::mutex> halt(a.sperre);
      if (a.geschlossen) return;
      a.jetzt = tor;
    }
    try {
      job();
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> halt(a.sperre);
      a.jetzt = nullptr;
    }
    a.fertig.notify_all();
  });
}

json alsObjekt(const std::optional<std::string_view>& koerper) {
  return koerper ? anfrage_json::objekt(*koerper) : json::object();
}

}  // namespace

Werkstatt& Werkstatt::shared() {
  static std::shared_ptr<Werkstatt>* einzige = new std::shared_ptr<Werkstatt>(neu(Kern::tor()));
  return **einzige;
}

std::shared_ptr<Werkstatt> Werkstatt::neu(Kern::Tor& kern) {
  return std::shared_ptr<Werkstatt>(new Werkstatt(kern));
}

Werkstatt::Werkstatt(Kern::Tor& kern)
    : kern_(kern), nutzer_({{"id", "mac"}, {"label", "Dieser Rechner"}, {"is_admin", 0}, {"guest", true}}) {}

Lieferung Werkstatt::zuGross() {
  return Lieferung::fehler(413, "Der Auftrag ist zu groß: höchstens 1 MiB je Anfrage.");
}

Lieferung Werkstatt::antwort(const std::string& methode, const std::string& pfad,
                             std::optional<std::string_view> koerper) {
  if (koerper && koerper->size() > kKoerperHoechstens) return zuGross();
  if (methode == "GET") {
    if (pfad == "/api/status") return Lieferung::json(200, status());
    if (pfad == "/api/mac") return Lieferung::json(200, macInfo());
    if (pfad == "/api/session") return Lieferung::json(200, {{"user", nutzer_}, {"guestAccess", true}});
    if (pfad == "/api/runs") return Lieferung::json(200, liste());
    const std::string praefix = "/api/jobs/";
    if (pfad.compare(0, praefix.size(), praefix) == 0) {
      std::lock_guard<std::mutex> halt(sperre_);
      auto it = auftraege_.find(pfad.substr(praefix.size()));
      if (it == auftraege_.end()) return Lieferung::fehler(404, "Auftrag nicht gefunden.");
      return Lieferung::json(200, it->second);
    }
  } else if (methode == "POST") {
    if (pfad == "/api/guest") return Lieferung::json(200, {{"user", nutzer_}});
    if (pfad == "/api/login" || pfad == "/api/logout") return Lieferung::json(200, {{"ok", true}});
    if (pfad == "/api/run") return einreichen(alsObjekt(koerper));
    if (pfad == "/api/cancel") return abbrechen(alsObjekt(koerper));
  }
  return Lieferung::fehler(404, "Nicht gefunden.");
}

json Werkstatt::status() {
  std::lock_guard<std::mutex> halt(sperre_);
  const bool beschaeftigt = laufend_.has_value();
  return {{"mode", "remote"},   {"paused", false},         {"workerOnline", true},
          {"queued", 0},        {"busy", beschaeftigt},    {"workerAvailable", !beschaeftigt},
          {"capacity", 100},    {"device", "mac"},         {"store", Fassung::store}};
}

json Werkstatt::liste() {
  std::lock_guard<std::mutex> halt(sperre_);
  json laeufe = json::array();
  for (size_t i = 0; i < reihenfolge_.size() && i < 20; ++i) {
    auto it = auftraege_.find(reihenfolge_[i]);
    if (it != auftraege_.end()) laeufe.push_back(it->second);
  }
  return {{"runs", laeufe}};
}

Lieferung Werkstatt::einreichen(const json& koerper) {
  if (koerper.size() != 2 || !koerper.contains("request") || !koerper["request"].is_object() ||
      !koerper.contains("clientKey") || !koerper["clientKey"].is_string()) {
    return Lieferung::fehler(400, "Auftrag und Auftragsnummer fehlen.");
  }
  json sauber;
  try {
    sauber = Versuche::pruefen(koerper["request"]);
  } catch (const VersuchFehler& f) {
    return Lieferung::json(400, {{"error", f.text}});
  } catch (...) {
    return Lieferung::fehler(400, "Ungültige Anfrage.");
  }
  const std::string& schluessel = koerper["clientKey"].get_ref<const std::string&>();
  // What a record keeps of the request is bounded, so that the kept records stay bounded too.
  if (sauber.dump().size() + schluessel.size() > kAnfrageHoechstens) {
    return Lieferung::fehler(413, "Der Auftrag ist zu groß: höchstens 64 KiB für Anfrage und Auftragsnummer.");
  }

  json auftrag;
  // The job's runs are its own: its cancel stops them and no other caller's run.
  auto wer = std::make_shared<Kern::Auftraggeber>();
  {
    std::lock_guard<std::mutex> halt(sperre_);
    if (auto alt = schluessel_.find(schluessel); alt != schluessel_.end()) {
      if (auto it = auftraege_.find(alt->second); it != auftraege_.end()) return Lieferung::json(202, it->second);
    }
    if (laufend_) return Lieferung::fehler(409, "Du hast bereits einen offenen Auftrag. Öffne seinen Status.");
    const std::string id = neueId();
    auftrag = {{"id", id},           {"request", sauber}, {"status", statusWort(Auftragsstatus::laeuft)},
               {"createdAt", jetzt()}, {"recorded", false}, {"queueSeconds", 0}};
    auftraege_[id] = auftrag;
    schluessel_[schluessel] = id;
    schluesselVon_[id] = schluessel;
    reihenfolge_.push_front(id);
    laufend_ = id;
    laufendWer_ = wer;
    gemessen(id);
    while (reihenfolge_.size() > kHoechstens) {
      entfernen(reihenfolge_.back());
      reihenfolge_.pop_back();
    }
    begrenzen();
  }

  std::weak_ptr<Werkstatt> schwach = weak_from_this();
  einreihen(kern_, [schwach, tor = &kern_, auftrag, wer] {
    if (schwach.expired()) return;
    const Kern::Fuer fuer(*wer);
    json ergebnis = auftrag;
    try {
      json felder = Versuche::ausfuehren(auftrag["request"], *tor);
      for (const auto& [name, wert] : felder.items()) ergebnis[name] = wert;
      ergebnis["status"] = statusWort(Auftragsstatus::fertig);
    } catch (const VersuchFehler& f) {
      ergebnis["status"] = statusWort(Auftragsstatus::gescheitert);
      ergebnis["error"] = f.text;
    } catch (...) {
      ergebnis["status"] = statusWort(Auftragsstatus::gescheitert);
      ergebnis["error"] = "Der Rechenkern ist gerade nicht verfügbar.";
    }
    ergebnis["completedAt"] = jetzt();
    ergebnis["queueSeconds"] = 0;
    if (auto werkstatt = schwach.lock()) werkstatt->fertig(auftrag["id"].get<std::string>(), std::move(ergebnis));
  });
  return Lieferung::json(202, auftrag);
}

void Werkstatt::schliessen() {
  Arbeiter& a = arbeiter();
  std::unique_lock<std::mutex> halt(a.sperre);
  a.geschlossen = true;
  // A cancel stops only a run already inside the library (a run clears it as it starts): a job between
  // its runs or waiting for the library is cancelled again until it has ended. Whatever run holds the
  // library meanwhile stops too; the process is ending.
  while (a.jetzt) {
    Kern::Tor* tor = a.jetzt;
    halt.unlock();
    tor->abbrechen();
    halt.lock();
    a.fertig.wait_for(halt, std::chrono::milliseconds(10), [&] { return !a.jetzt; });
  }
  halt.unlock();
  a.reihe.warte();  // the rest of the last job, and the jobs given meanwhile, which return at once
}

void Werkstatt::fertig(const std::string& id, json ergebnis) {
  std::lock_guard<std::mutex> halt(sperre_);
  auto it = auftraege_.find(id);
  if (it != auftraege_.end() && it->second.value("status", "") != statusWort(Auftragsstatus::abgebrochen)) {
    it->second = std::move(ergebnis);
    gemessen(id);
  }
  if (laufend_ == id) {
    laufend_.reset();
    laufendWer_.reset();
  }
  begrenzen();
}

void Werkstatt::gemessen(const std::string& id) {
  size_t& bytes = groesse_[id];
  gesamt_ -= bytes;
  auto it = auftraege_.find(id);
  bytes = it == auftraege_.end() ? 0 : it->second.dump().size();
  gesamt_ += bytes;
}

void Werkstatt::entfernen(const std::string& id) {
  auftraege_.erase(id);
  if (auto g = groesse_.find(id); g != groesse_.end()) {
    gesamt_ -= g->second;
    groesse_.erase(g);
  }
  // A client key whose record is gone admits a new job, as an unknown key does: its entry can go.
  if (auto k = schluesselVon_.find(id); k != schluesselVon_.end()) {
    if (auto s = schluessel_.find(k->second); s != schluessel_.end() && s->second == id) schluessel_.erase(s);
    schluesselVon_.erase(k);
  }
}

void Werkstatt::begrenzen() {
  // The oldest finished records go first; the running job and the newest record always stay.
  for (size_t i = reihenfolge_.size(); gesamt_ > kAlleHoechstens && i-- > 1;) {
    if (reihenfolge_[i] == laufend_) continue;
    entfernen(reihenfolge_[i]);
    reihenfolge_.erase(reihenfolge_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

Lieferung Werkstatt::abbrechen(const json& koerper) {
  std::lock_guard<std::mutex> halt(sperre_);
  if (!koerper.contains("id") || !koerper["id"].is_string()) return Lieferung::fehler(404, "Auftrag nicht gefunden.");
  auto it = auftraege_.find(koerper["id"].get<std::string>());
  if (it == auftraege_.end()) return Lieferung::fehler(404, "Auftrag nicht gefunden.");
  if (laufend_ == it->first) {
    // Stops the job's run if it is inside the library now; a job still waiting for the library never
    // starts. Another caller's run goes on.
    if (laufendWer_) laufendWer_->abbrechen();
    it->second["status"] = statusWort(Auftragsstatus::abgebrochen);
    it->second["completedAt"] = jetzt();
  }
  return Lieferung::json(200, {{"ok", true}});
}

const json& Werkstatt::macInfo() {
  std::call_once(macEinmal_, [this] {
    json f = kern_.faehigkeiten();
    if (!f.is_object()) f = json::object();
    auto ganz = [&](const json& o, const char* k) -> std::optional<int64_t> {
      return o.is_object() && o.contains(k) ? Versuche::ganzzahl(o[k]) : std::nullopt;
    };
    const json gpu = f.contains("gpu_dense_qubits") && f["gpu_dense_qubits"].is_object() ? f["gpu_dense_qubits"]
                                                                                          : json::object();
    auto dicht = [&](const char* k) { return ganz(gpu, k).value_or(ganz(f, "cpu_dense_qubits").value_or(24)); };
    std::string chip = f.contains("gpu_name") && f["gpu_name"].is_string() ? f["gpu_name"].get<std::string>() : "";
    if (chip.empty()) chip = plattform::prozessorName();
    mac_ = {{"chip", chip},
            {"speicherGB", std::llround(double(plattform::physischerSpeicher()) / double(1ull << 30))},
            {"gpuKerne", nullptr},
            {"threads", kern_.threads()},
            {"exakt", dicht("exact_complex")},
            {"einfach", dicht("single_complex")},
            {"breite", ganz(f, "max_width").value_or(60)},
            {"version", kern_.version()},
            {"store", Fassung::store}};
  });
  return mac_;
}
