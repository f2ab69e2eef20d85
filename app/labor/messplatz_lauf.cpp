// The station's runs: start with its checks and watchdog, and the run loop of the seven experiments.
#include <cmath>
#include <ctime>
#include <thread>

#include "gemeinsam/json_feld.h"
#include "labor/auswertung_bell.h"
#include "labor/auswertung_kernlinie.h"
#include "labor/auswertung_kernrabi.h"
#include "labor/auswertung_puls.h"
#include "labor/auswertung_resonanz.h"
#include "labor/messplatz.h"
#include "labor/zuzazid_fehler.h"
#include "labor/zuzazid_zahlen.h"
#include "numtext/numtext.h"

namespace {

using json = nlohmann::json;

// The kind decides how lies stores a number: "zahl" keeps its fraction, "ganz" cuts it off towards
// zero.
enum class Art { zahl, ganz };

// One setting with its default and its permitted range, both ends included. The default itself is
// not checked against the range.
struct Schluessel {
  const char* name;
  Art art;
  double vorgabe, von, bis;
};

// The settings every run has, in the order they are checked.
constexpr Schluessel kGemeinsam[] = {
    {"mitte_MHz", Art::zahl, 1555.02, 35, 4400}, {"spanne_MHz", Art::zahl, 6, 0.2, 40},
    {"punkte", Art::ganz, 121, 11, 401},        {"paare", Art::ganz, 10, 1, 1000},
    {"stufe", Art::ganz, 3, 0, 3},
};
// For "rabi", "ramsey" and "echo". The number of points is not listed, so it comes from the common
// table with its default of 121; "paare" is listed again to raise its default from 10 to 100.
constexpr Schluessel kPulse[] = {
    {"bis_us", Art::zahl, 4, 0.2, 2000}, {"paare", Art::ganz, 100, 1, 1000}, {"verstimmung_MHz", Art::zahl, 0, 0, 3}};
constexpr Schluessel kBell[] = {{"bis_us", Art::zahl, 3000, 200, 5000},
                                {"punkte", Art::ganz, 61, 11, 201},
                                {"paare", Art::ganz, 100, 1, 1000},
                                {"verstimmung_kHz", Art::zahl, 0.5, 0.2, 2.5}};
constexpr Schluessel kKernlinie[] = {
    {"spanne_kHz", Art::zahl, 20, 4, 40}, {"punkte", Art::ganz, 41, 11, 201}, {"paare", Art::ganz, 30, 1, 1000}};
constexpr Schluessel kKernrabi[] = {
    {"bis_us", Art::zahl, 1000, 200, 3000}, {"punkte", Art::ganz, 101, 21, 201}, {"paare", Art::ganz, 30, 1, 1000}};

// Reads one number key into `einst` with its default and range; refuses with the key's message.
void lies(const json& anfrage, const Schluessel& s, json& einst) {
  double x = s.vorgabe;
  if (auto it = anfrage.find(s.name); it != anfrage.end()) {
    const std::optional<double> zahl = zuzazid::zahl(*it);
    // Written as a negated "inside the range" so that NaN is refused as well, since its
    // comparisons are false. A key that is present but holds no number is refused too and does not
    // fall back to the default.
    if (!zahl || !(*zahl >= s.von && *zahl <= s.bis)) {
      throw ZuzazidFehler(std::string("Wert außerhalb des Bereichs: ") + s.name);
    }
    x = *zahl;
  }
  if (s.art == Art::ganz) {
    // The cut comes after the range check: for "punkte", 11.9 becomes 11, while 401.5 is refused
    // although it would be cut to 401.
    einst[s.name] = static_cast<std::int64_t>(std::trunc(x));
  } else {
    einst[s.name] = x;
  }
}

// A number that a run cannot do without.
double pflicht(const json& datei, const char* name, const char* dateiname) {
  const std::optional<double> x = zuzazid::zahl(gemeinsam::feld(datei, name));
  if (!x) throw ZuzazidFehler(std::string("In der Rechnung fehlt ") + name + " (" + dateiname + ").");
  return *x;
}

// Rounded to `stellen` decimals, halves away from zero.
double runde(double x, int stellen) {
  const double faktor = std::pow(10.0, stellen);
  // For example, 1.25 to one decimal: 12.5 rounds to 13 and gives 1.3.
  return std::round(x * faktor) / faktor;
}

// A reply value that goes into a point unchanged.
json antwortWert(const json& antwort, const char* name) {
  auto it = antwort.find(name);
  if (it == antwort.end()) throw ZuzazidFehler(std::string("Der Pico hat keinen Wert ") + name + " gemeldet.");
  return *it;
}

// The reply's "s" per shot pair.
double streuungJePaar(const json& antwort, std::int64_t paare) {
  // With s = 2 and 100 pairs this gives 0.2. The settings allow no fewer than one pair, so the
  // root is not zero.
  return gemeinsam::zahl(antwort, "s") / std::sqrt(static_cast<double>(paare));
}

std::string zeitText(const char* muster, const std::tm& zeit) {
  char text[64];
  std::strftime(text, sizeof text, muster, &zeit);
  return text;
}

}  // namespace

// Settings are completed and checked before the run lock is taken, so a refused request leaves the
// record of the current or last run untouched. A request that is not an object counts as empty and
// starts the default resonance scan.
json Messplatz::starte(const json& anfrageRoh) {
  const json anfrage = anfrageRoh.is_object() ? anfrageRoh : json::object();
  json einst = json::object();
  // The common ranges apply to every experiment, even for keys its own table reads again later. A
  // Bell request must therefore satisfy both tables, and a bad common key is reported before an
  // unknown experiment.
  for (const Schluessel& s : kGemeinsam) lies(anfrage, s, einst);
  einst["zweite"] = gemeinsam::wahr(anfrage, "zweite", false);
  einst["magnet"] = gemeinsam::wahr(anfrage, "magnet", true);
  einst["fein"] = gemeinsam::wahr(anfrage, "fein", false);
  auto versuchFeld = anfrage.find("versuch");
  // A missing or non-text name means the resonance scan; only an unknown text is refused.
  const std::string versuch =
      versuchFeld != anfrage.end() && versuchFeld->is_string() ? versuchFeld->get<std::string>() : "resonanz";
  einst["versuch"] = versuch;

  static const char* const kVersuche[] = {"resonanz", "rabi", "ramsey", "echo", "bell", "kernlinie", "kernrabi"};
  if (std::find(std::begin(kVersuche), std::end(kVersuche), versuch) == std::end(kVersuche)) {
    throw ZuzazidFehler("Unbekannter Versuch.");
  }
  if (versuch != "resonanz") {
    // The common default of "stufe" is 3, which is not a key of pulsDBM, so a pulsed request that
    // names no level is refused here.
    if (!pulsDBM.contains(static_cast<int>(einst["stufe"].get<std::int64_t>()))) {
      throw ZuzazidFehler("Mit Verstärker nur Stufe 1 oder 2 (Quelle auf -1 oder +2 dBm).");
    }
    if (versuch == "bell" && !daten_.bell) throw ZuzazidFehler("Die Rechnung für Bell fehlt (rechnung-bell.json).");
    if (versuch == "kernlinie" && !daten_.kern) {
      throw ZuzazidFehler("Die Rechnung für die Suche fehlt (rechnung-kernlinie.json).");
    }
    if (versuch == "kernrabi" && !daten_.kernrabi) {
      throw ZuzazidFehler("Die Rechnung für die Eichung fehlt (rechnung-kernrabi.json).");
    }
    json eigene = json::object();
    if (versuch == "bell") {
      for (const Schluessel& s : kBell) lies(anfrage, s, eigene);
    } else if (versuch == "kernlinie") {
      // A strength that is missing or no number counts as 2.5 kHz; only 2.5 and 5 were computed.
      const double s = zuzazid::zahl(gemeinsam::feld(anfrage, "staerke_kHz")).value_or(2.5);
      if (s != 2.5 && s != 5) throw ZuzazidFehler("Stärke der Radiowelle: 2,5 oder 5 kHz.");
      eigene["staerke_kHz"] = s;
      for (const Schluessel& k : kKernlinie) lies(anfrage, k, eigene);
    } else if (versuch == "kernrabi") {
      for (const Schluessel& s : kKernrabi) lies(anfrage, s, eigene);
    } else {
      for (const Schluessel& s : kPulse) lies(anfrage, s, eigene);
    }
    // Set after the request was read, so the pulsed experiments run with the magnet and the first
    // readout whatever the request said.
    eigene["magnet"] = true;
    eigene["zweite"] = false;
    // Replaces common values of the same name: a Bell request without "punkte" goes from 121 to 61
    // here.
    einst.update(eigene);
  }

  std::lock_guard<std::mutex> halte(sperre_);
  // The check and the new record share one hold of the lock, so two simultaneous starts cannot
  // both get through.
  if (laeuftGerade()) {
    throw ZuzazidFehler("Gerade läuft schon eine Messung. Danach ist der Messplatz wieder frei.");
  }
  const std::time_t jetzt = std::time(nullptr);
  std::tm ortszeit{};
  localtime_r(&jetzt, &ortszeit);
  const std::string id = zeitText("%Y%m%d-%H%M%S", ortszeit);
  lauf_ = json{{"id", id},
               {"zeit", zeitText("%d.%m.%Y %H:%M:%S", ortszeit)},
               {"trockenlauf", true},
               {"einst", einst},
               {"punkte", json::array()},
               {"laeuft", true},
               {"ergebnis", nullptr},
               {"fehler", nullptr}};
  abbruch_ = false;
  // The watchdog recognises its run by this number. The id counts whole seconds, so two quick runs
  // can share it.
  const std::uint64_t nr = ++laufNr_;
  // Both threads are counted before they exist; otherwise vergessen could see zero and clear the
  // record while they are still starting.
  faeden_ += 2;
  // A thread that has not begun yet does not keep the station alive: if the station is gone by
  // then, the lock gives null and the thread ends without touching it. Once locked, the pointer
  // keeps the station until the thread is done.
  const std::weak_ptr<Messplatz> schwach = weak_from_this();
  std::thread([schwach] {
    if (const std::shared_ptr<Messplatz> platz = schwach.lock()) {
      platz->fahre();
      // Also wakes the watchdog, which waits on the same condition; fahre has marked the run as
      // finished by then.
      platz->fadenEnde();
    }
  }).detach();
  // The watchdog cancels this run when it is still going at the deadline, and ends with it.
  std::thread([schwach, nr, frist = hoechstens_] {
    const std::shared_ptr<Messplatz> platz = schwach.lock();
    if (!platz) return;
    {
      std::unique_lock<std::mutex> halte(platz->sperre_);
      // The number matters when the next run starts before this watchdog wakes: "running" would be
      // true again, and the watchdog would go on to cancel a run that is not its own.
      const auto vorbei = [&] { return platz->laufNr_ != nr || !platz->laeuftGerade(); };
      // wait_for returns false only if the deadline passed with this run still going. The flag
      // does not interrupt a command; the run loops read it before their next point.
      if (!platz->ende_.wait_for(halte, frist, vorbei)) platz->abbruch_ = true;
    }
    // Called after the inner block has released the run lock, because fadenEnde takes the same
    // non-recursive mutex.
    platz->fadenEnde();
  }).detach();
  return json{{"id", id}};
}

bool Messplatz::laeuftGerade() const { return lauf_ && lauf_->contains("laeuft") && (*lauf_)["laeuft"] == true; }

void Messplatz::fadenEnde() {
  std::lock_guard<std::mutex> halte(sperre_);
  --faeden_;
  ende_.notify_all();
}

// Must not be called from a run's thread or its watchdog: the wait for faeden_ to reach zero would
// include the caller itself.
void Messplatz::vergessen() {
  {
    std::unique_lock<std::mutex> halte(sperre_);
    ++epoche_;
    if (faeden_ > 0) {
      // Called without the controller lock, because the run's thread may hold it while the
      // controller sleeps, and waiting for it would mean waiting out that sleep.
      pico_.eilen(true);
      ende_.wait(halte, [this] {
        // The wait releases the lock, so a new start can slip in and reset the flag. Setting it on
        // each wake-up cancels that run too.
        if (laeuftGerade()) abbruch_ = true;
        return faeden_ == 0;
      });
      pico_.eilen(false);
    }
    // Still the same hold in which faeden_ was seen to be zero, so no run can start between that
    // check and the clearing.
    lauf_.reset();
    abbruch_ = false;
    ablage_.clear();
    letzte_ = json::object();
  }
  // The run's last exchanges are logged by now.
  std::lock_guard<std::mutex> halte(picoSperre_);
  protokoll_.clear();
}

void Messplatz::setze(const std::string& schluessel, json wert) {
  std::lock_guard<std::mutex> halte(sperre_);
  if (lauf_) (*lauf_)[schluessel] = std::move(wert);
}

void Messplatz::punkt(json p) {
  std::lock_guard<std::mutex> halte(sperre_);
  if (!lauf_) return;
  json& liste = (*lauf_)["punkte"];
  if (!liste.is_array()) liste = json::array();
  liste.push_back(std::move(p));
}

// Returns a copy, so that an evaluation can work on the points without holding the run lock.
std::vector<json> Messplatz::punkte() const {
  std::lock_guard<std::mutex> halte(sperre_);
  if (!lauf_ || !lauf_->contains("punkte") || !(*lauf_)["punkte"].is_array()) return {};
  const json& liste = (*lauf_)["punkte"];
  return {liste.begin(), liste.end()};
}

void Messplatz::merkeWandler(const json* wert) {
  std::lock_guard<std::mutex> halte(sperre_);
  // A null pointer overwrites the last reading with JSON null. The pulsed experiments instead skip
  // the call when the reply has no number "hell", which keeps the previous reading.
  letzte_["wandler_V"] = wert != nullptr ? *wert : json(nullptr);
}

bool Messplatz::abgebrochen() const {
  std::lock_guard<std::mutex> halte(sperre_);
  return abbruch_;
}

void Messplatz::stelleFrequenz(double mhz) {
  const json antwort = frage("FREQ " + ph::fixed(mhz, 4));
  const double eingerastet = gemeinsam::zahl(antwort, "eingerastet");
  if (eingerastet == 0) throw ZuzazidFehler("Die Quelle rastet bei " + ph::fixed(mhz, 3) + " MHz nicht ein.");
}

json Messplatz::werte(const std::string& versuch, const std::vector<json>& punkte, const json& einst) const {
  // The one place where the experiments meet their evaluations.
  if (auswertung_) return auswertung_(versuch, punkte, einst);
  if (versuch == "resonanz") return auswertung::werteAus(punkte, einst, daten_.rechnung);
  if (versuch == "bell") return auswertung::werteBell(punkte, einst, daten_.bell);
  // fahreKernlinie has already refused a run without this file, so the empty object is only a
  // formal fallback.
  if (versuch == "kernlinie") return auswertung::werteKernlinie(punkte, einst, daten_.kern.value_or(json::object()));
  if (versuch == "kernrabi") return auswertung::werteKernrabi(punkte, einst);
  // What remains is "rabi", "ramsey" and "echo", since starte admits no other names.
  return auswertung::wertePuls(punkte, einst, daten_.qubit);
}

json Messplatz::fahreResonanz(json& einst) {
  const std::int64_t n = einst["punkte"], p = einst["paare"];
  const double mitte = einst["mitte_MHz"], spanne = einst["spanne_MHz"];
  const bool zweite = einst["zweite"];
  frage(std::string("GEDACHT MAGNET ") + (einst["magnet"].get<bool>() ? "1" : "0"));
  frage("STUFE " + std::to_string(einst["stufe"].get<std::int64_t>()));
  for (std::int64_t i = 0; i < n; ++i) {
    // The flag is read between points: a point already begun is completed, and the points taken so
    // far are still evaluated.
    if (abgebrochen()) break;
    // Both ends are included: the defaults 1555.02, 6 and 121 points run from 1552.02 to 1558.02
    // MHz in steps of 0.05. At least 11 points are required, so n - 1 is not zero.
    const double f = mitte - spanne / 2 + spanne * static_cast<double>(i) / static_cast<double>(n - 1);
    stelleFrequenz(f);
    const json a = frage("PAAR " + std::to_string(p) + " " + std::to_string(messungenJeHaelfte));
    punkt({{"f", runde(f, 4)},
           {"v", antwortWert(a, zweite ? "vr" : "v")},
           {"s", antwortWert(a, zweite ? "sr" : "s")},
           {"ein", antwortWert(a, "ein")},
           {"aus", antwortWert(a, "aus")}});
    auto aus = a.find("aus");
    merkeWandler(aus != a.end() && aus->is_number() ? &*aus : nullptr);
  }
  // The loop is left with break, so this command is sent after a cancellation too.
  frage("MW 0");
  return werte("resonanz", punkte(), einst);
}

json Messplatz::fahrePulse(json& einst) {
  const std::string versuch = einst["versuch"];
  const std::int64_t n = einst["punkte"], p = einst["paare"];
  const double bis = einst["bis_us"];
  const std::vector<double> linien = zuzazid::zahlen(gemeinsam::feld(daten_.rechnung, "linien_MHz"));
  if (linien.empty()) throw ZuzazidFehler("In der Rechnung fehlt linien_MHz (rechnung.json).");
  const double verstimmung = versuch == "ramsey" ? einst["verstimmung_MHz"].get<double>() : 0.0;
  frage("STUFE " + std::to_string(einst["stufe"].get<std::int64_t>()));
  // The first stored line is the carrier. Only "ramsey" moves away from it; for the other two a
  // requested detuning has no effect on the frequency.
  stelleFrequenz(linien.front() + verstimmung);
  std::string name = versuch;
  // Plain ASCII arithmetic is enough, because starte admits only names made of the letters a to z:
  // "rabi" becomes "RABI".
  for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
  frage("VERSUCH " + name);
  for (std::int64_t i = 0; i < n; ++i) {
    if (abgebrochen()) break;
    const double t = bis * static_cast<double>(i) / static_cast<double>(n - 1);
    // The controller takes whole nanoseconds. With 4 us and 121 points, the second point is 0.0333
    // us and is sent as 33.
    frage("TAU " + ph::fixed(t * 1000, 0));
    const json a = frage("PULS " + std::to_string(p));
    punkt({{"t", runde(t, 4)}, {"v", antwortWert(a, "v")}, {"s", streuungJePaar(a, p)}});
    auto hell = a.find("hell");
    if (hell != a.end() && hell->is_number()) merkeWandler(&*hell);
  }
  return werte(versuch, punkte(), einst);
}

json Messplatz::fahreBell(json& einst) {
  if (!daten_.bell) throw ZuzazidFehler("Die Rechnung für Bell fehlt (rechnung-bell.json).");
  const json& bell = *daten_.bell;
  const std::optional<json> linie = gefundeneKernlinie();
  // A line found by an earlier search goes before the computed one, and the pulse below follows
  // the same rule. Both are settled before the first command, so a value missing from the file
  // stops the run with the controller untouched.
  einst["kernlinie_MHz"] = linie ? (*linie)["MHz"].get<double>() : pflicht(bell, "kernlinie_MHz", "rechnung-bell.json");
  einst["kernlinie_quelle"] = linie ? "gemessen" : "gerechnet";
  const std::optional<json> puls = gemesseneRfhalb();
  einst["rfhalb_us"] = puls ? (*puls)["us"].get<double>() : pflicht(bell, "rf_halbpuls_us", "rechnung-bell.json");
  einst["rfhalb_quelle"] = puls ? "gemessen" : "gerechnet";
  // Puts the chosen values and their sources into the run record at once, so they can be seen
  // while the run is going and are filed with it.
  setze("einst", einst);

  const std::int64_t n = einst["punkte"], p = einst["paare"];
  const double bis = einst["bis_us"];
  frage("STUFE " + std::to_string(einst["stufe"].get<std::int64_t>()));
  stelleFrequenz(gemeinsam::zahl(bell, "elektronlinie_mI0_MHz"));
  frage("PI " + ph::fixed(gemeinsam::zahl(bell, "mw_pi_us") * 1000, 0));
  frage("RFHALB " + ph::fixed(einst["rfhalb_us"].get<double>() * 1000, 0));
  // The line is in MHz, the detuning in kHz and the command in Hz: a detuning of 0.5 becomes
  // 0.0005 MHz and adds 500 Hz.
  frage("RF " + ph::fixed((einst["kernlinie_MHz"].get<double>() + einst["verstimmung_kHz"].get<double>() / 1000) * 1e6, 2));
  for (std::int64_t i = 0; i < n; ++i) {
    if (abgebrochen()) break;
    // Already in nanoseconds, unlike the times in fahrePulse. With 3000 us and 61 points the step
    // is 50000; the point stores the rounded value in microseconds again.
    const double tau = bis * static_cast<double>(i) / static_cast<double>(n - 1) * 1000;
    frage("TAU " + ph::fixed(tau, 0));
    // The experiment is switched twice per point, so that both values belong to the same waiting
    // time. The spread "s" is taken from the Bell reply alone.
    frage("VERSUCH BELL");
    const json mit = frage("PULS " + std::to_string(p));
    frage("VERSUCH KERN");
    const json ohne = frage("PULS " + std::to_string(p));
    punkt({{"t", std::round(tau) / 1000},
           {"v", antwortWert(mit, "v")},
           {"v_ohne", antwortWert(ohne, "v")},
           {"s", streuungJePaar(mit, p)}});
    auto hell = mit.find("hell");
    if (hell != mit.end() && hell->is_number()) merkeWandler(&*hell);
  }
  return werte("bell", punkte(), einst);
}

json Messplatz::fahreKernlinie(json& einst) {
  if (!daten_.kern) throw ZuzazidFehler("Die Rechnung für die Suche fehlt (rechnung-kernlinie.json).");
  const json& kern = *daten_.kern;
  // The search is centred on the computed line even if an earlier search found one, so the offsets
  // of different searches share one zero.
  const double kernlinie = pflicht(kern, "kernlinie_MHz", "rechnung-kernlinie.json");
  const std::optional<json> puls = gemesseneRfhalb();
  // A quarter period in microseconds: 250 / 2.5 gives 100 and 250 / 5 gives 50.
  einst["rfhalb_us"] = puls ? (*puls)["us"].get<double>() : 250.0 / einst["staerke_kHz"].get<double>();
  // The measured rate replaces the requested strength, so that the evaluation gets the strength
  // that belongs to the measured pulse.
  if (puls && (*puls)["rabi_kHz"].is_number()) einst["staerke_kHz"] = (*puls)["rabi_kHz"];
  einst["rfhalb_quelle"] = puls ? "gemessen" : "gerechnet";
  setze("einst", einst);

  const std::int64_t n = einst["punkte"], p = einst["paare"];
  const double spanne = einst["spanne_kHz"];
  frage("STUFE " + std::to_string(einst["stufe"].get<std::int64_t>()));
  stelleFrequenz(gemeinsam::zahl(kern, "elektronlinie_mI0_MHz"));
  frage("PI " + ph::fixed(gemeinsam::zahl(kern, "mw_pi_us") * 1000, 0));
  frage("RFHALB " + ph::fixed(einst["rfhalb_us"].get<double>() * 1000, 0));
  frage("VERSUCH KERNLINIE");
  frage("TAU 0");
  for (std::int64_t i = 0; i < n; ++i) {
    if (abgebrochen()) break;
    // Offset from the computed line in kHz: a span of 20 with 41 points runs from -10 to 10 in
    // steps of 0.5.
    const double x = spanne * static_cast<double>(i) / static_cast<double>(n - 1) - spanne / 2;
    frage("RF " + ph::fixed((x / 1000 + kernlinie) * 1e6, 2));
    const json a = frage("PULS " + std::to_string(p));
    punkt({{"f", runde(x, 3)}, {"v", antwortWert(a, "v")}, {"s", streuungJePaar(a, p)}});
    auto hell = a.find("hell");
    if (hell != a.end() && hell->is_number()) merkeWandler(&*hell);
  }
  return werte("kernlinie", punkte(), einst);
}

json Messplatz::fahreKernrabi(json& einst) {
  if (!daten_.kernrabi) throw ZuzazidFehler("Die Rechnung für die Eichung fehlt (rechnung-kernrabi.json).");
  const json& kernrabi = *daten_.kernrabi;
  const std::optional<json> linie = gefundeneKernlinie();
  einst["kernlinie_MHz"] = linie ? (*linie)["MHz"].get<double>() : pflicht(kernrabi, "kernlinie_MHz", "rechnung-kernrabi.json");
  einst["kernlinie_quelle"] = linie ? "gemessen" : "gerechnet";
  setze("einst", einst);

  const std::int64_t n = einst["punkte"], p = einst["paare"];
  const double bis = einst["bis_us"];
  frage("STUFE " + std::to_string(einst["stufe"].get<std::int64_t>()));
  stelleFrequenz(gemeinsam::zahl(kernrabi, "elektronlinie_mI0_MHz"));
  frage("PI " + ph::fixed(gemeinsam::zahl(kernrabi, "mw_pi_us") * 1000, 0));
  // Sent once and without a detuning: in this experiment the frequency stays on the line and only
  // the time changes from point to point.
  frage("RF " + ph::fixed(einst["kernlinie_MHz"].get<double>() * 1e6, 2));
  frage("VERSUCH KERNRABI");
  for (std::int64_t i = 0; i < n; ++i) {
    if (abgebrochen()) break;
    const double t = bis * static_cast<double>(i) / static_cast<double>(n - 1);
    // With 1000 us and 101 points the step is 10 us, sent as 10000 ns.
    frage("TAU " + ph::fixed(t * 1000, 0));
    const json a = frage("PULS " + std::to_string(p));
    punkt({{"t", runde(t, 2)}, {"v", antwortWert(a, "v")}, {"s", streuungJePaar(a, p)}});
    auto hell = a.find("hell");
    if (hell != a.end() && hell->is_number()) merkeWandler(&*hell);
  }
  return werte("kernrabi", punkte(), einst);
}

// Works on its own copy of the settings, which the experiment may extend and write back through
// setze. A failure becomes a text in the record, and the run is marked as finished in either case.
void Messplatz::fahre() {
  json einst = json::object();
  {
    std::lock_guard<std::mutex> halte(sperre_);
    if (lauf_ && (*lauf_).contains("einst") && (*lauf_)["einst"].is_object()) einst = (*lauf_)["einst"];
  }
  const std::string versuch = einst.value("versuch", "resonanz");
  const bool radiowelle = versuch == "bell" || versuch == "kernlinie" || versuch == "kernrabi";
  std::optional<std::string> fehler;
  try {
    json ergebnis;
    if (versuch == "resonanz") {
      ergebnis = fahreResonanz(einst);
    } else if (versuch == "bell") {
      ergebnis = fahreBell(einst);
    } else if (versuch == "kernlinie") {
      ergebnis = fahreKernlinie(einst);
    } else if (versuch == "kernrabi") {
      ergebnis = fahreKernrabi(einst);
    } else {
      ergebnis = fahrePulse(einst);
    }
    setze("ergebnis", std::move(ergebnis));
  } catch (const ZuzazidFehler& f) {
    fehler = f.text;
  } catch (const std::exception& e) {
    // Other standard exceptions must be caught here as well, because an exception that leaves a
    // thread's function ends the whole process.
    fehler = e.what();
  }
  if (radiowelle) {
    // The radio wave goes off after every run of these three, also after a failure; its own failure is ignored.
    try {
      // Sent while the run still counts as going. Once "laeuft" were false, a new run could start
      // and have its own radio wave switched off by this line.
      frage("RF 0");
    } catch (const std::exception&) {
    }
  }
  if (fehler) setze("fehler", *fehler);

  // Finishing and filing in one hold of the run lock: whoever sees the run finished (the page, the tool's
  // --bis-fertig, a start of the next run) also sees it in the logbook with its "erste" mark.
  std::lock_guard<std::mutex> halte(sperre_);
  if (!lauf_) return;
  (*lauf_)["abgebrochen"] = abbruch_;
  (*lauf_)["laeuft"] = false;
  json kopie = *lauf_;
  const json& punkteListe = kopie["punkte"];
  // Filed are runs without an error and with at least nine points, cancelled ones included. The
  // live record is already marked as finished, so this return only skips the logbook.
  if (!punkteListe.is_array() || punkteListe.size() <= 8 || !kopie["fehler"].is_null()) return;

  const json& ergebnis = kopie["ergebnis"];
  const bool gefunden = ergebnis.is_object() && ergebnis.contains("gefunden") && ergebnis["gefunden"] == true;
  const json& k = kopie["einst"];
  const bool fein = k.is_object() && k.contains("fein") && k["fein"].is_boolean() && k["fein"].get<bool>();
  const bool resonanz = k.is_object() && k.contains("versuch") && k["versuch"] == "resonanz";
  // Only a plain resonance scan that found its line can be the first one; fine scans and the
  // pulsed experiments do not count.
  if (gefunden && resonanz && !fein) {
    bool schonErste = false;
    for (const json& e : ablage_) schonErste = schonErste || (e.contains("erste") && e["erste"] == true);
    if (!schonErste) {
      // Set in the copy and in the live record, so that the page and the logbook agree.
      kopie["erste"] = true;
      (*lauf_)["erste"] = true;
    }
  }
  kopie.erase("laeuft");
  // The references k and ergebnis point into kopie and must not be used after this move.
  ablage_.push_back(std::move(kopie));
  while (ablage_.size() > logbuchBehalten) ablage_.pop_front();
}
