/*
 * Executes job commands on one state, held either as a lab vector of 171 values or as an ensemble
 * of ground-state vectors, one per sample. Laser and dark evolution work on the lab form, pulses
 * on the ensemble, and each converts the state first. Generators, propagators, pulses and readout
 * functionals are computed on first use from the shared parameters and kept until a parameter
 * changes. Reports leave the state as it was. Commands that need a state fail until START has
 * supplied one.
 */
#include "zuzazid/steinrechner/maschine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "zuzazid/liouville.h"
#include "zuzazid/modell.h"
#include "zuzazid/parallel.h"

namespace steinrechner {

using zuzazid::cplx;
using zuzazid::kGrund;
using zuzazid::kLabor;

namespace {

constexpr const char* kKeinZustand = "kein Zustand: zuerst START";
// Caches only save time; past these sizes they are emptied so a job with many distinct durations or
// pulses cannot exhaust memory.
constexpr size_t kSchritteHoechstens = 256;            // 171 x 171 propagators per laser state (~120 MB)
// Per-sample pulse propagators: 128 MiB hold about 30 pulses of 41 samples or 4 of 287. Kept small because every new page of memory costs a page fault, and a sweep of distinct pulses (a spectrum)
// would otherwise touch a gigabyte for pulses that never come again.
constexpr size_t kPulsBytesHoechstens = size_t{1} << 27;
constexpr size_t kAuslesenHoechstens = 4096;
// Snapshots are the job's data and cannot be dropped like a cache: past this size MERKE is refused.
constexpr size_t kGemerktBytesHoechstens = size_t{1} << 30;

// Sum of the populations of the first `ebenen` levels (21 for a lab state, 9 for a ground matrix).
double spur(const Vektor& x, int ebenen) {
  double s = 0;
  for (int L = 0; L < ebenen; ++L) s += x[zuzazid::besetzung_pos(L)].real();
  return s;
}

// Every evolution of the model keeps the trace; squaring the propagator of a very long duration many
// times loses that in rounding (the state then decays to zero or grows without bound).
void pruefe_spur(double vorher, double nachher) {
  // The finiteness test is needed on its own, since a comparison with NaN is false and would let
  // it through. The tolerance is absolute for traces up to 1 and relative above: from 1 to
  // 1.000002 fails, from 1 to 1.0000005 passes.
  if (!std::isfinite(nachher) || std::fabs(nachher - vorher) > 1e-6 * std::max(1.0, std::fabs(vorher)))
    throw std::runtime_error("Zeitentwicklung numerisch unbrauchbar: Dauer zu lang");
}

size_t bytes(const std::vector<Mat>& liste) {
  size_t b = 0;
  for (const Mat& m : liste) b += (m.re.size() + m.im.size()) * sizeof(double);
  return b;
}

}  // namespace

// Must follow each change to aufbau_, because everything dropped here was computed from it.
// Generators and samples are only marked stale, so a dark state can still be averaged with its old
// weights. State and snapshots are kept.
void Maschine::vergiss() {
  hat_L_an_ = hat_L_aus_ = hat_proben_ = false;
  schritte_an_.clear();
  schritte_aus_.clear();
  pulse_.clear();
  puls_bytes_ = 0;
  auslesen_.clear();
}

const Mat& Maschine::gen(bool laser) {
  bool& hat = laser ? hat_L_an_ : hat_L_aus_;
  Mat& L = laser ? L_an_ : L_aus_;
  if (!hat) {
    L = zuzazid::l_labor(aufbau_, laser);
    hat = true;
  }
  return L;
}

// Propagator exp(L t), cached under the exact value of t. The returned reference points into the
// map and ends when a later call empties the cache or a parameter changes, so callers finish with
// it before asking for another duration.
const Mat& Maschine::schritt(bool laser, double t) {
  auto& cache = laser ? schritte_an_ : schritte_aus_;
  if (auto it = cache.find(t); it != cache.end()) return it->second;
  Mat P = zuzazid::expm(zuzazid::mal(gen(laser), t));
  if (cache.size() >= kSchritteHoechstens) cache.clear();
  return cache.emplace(t, std::move(P)).first->second;
}

void Maschine::wert(const std::string& name, double wert) {
  zuzazid::setze(aufbau_, name, wert);
  vergiss();
}

void Maschine::raten(const double r[6]) {
  zuzazid::Werte& w = aufbau_.werte;
  w.k_r = r[0];
  w.eps = r[1];
  w.k_isc0 = r[2];
  w.k_isc1 = r[3];
  w.k_s0 = r[4];
  w.k_s1 = r[5];
  vergiss();
}

// For switches only the exact text "1" means on, anything else means off. An unknown name throws
// before a parameter is changed, so the caches stay valid.
void Maschine::option(const std::string& name, const std::string& wert) {
  zuzazid::Werte& w = aufbau_.werte;
  const bool an = wert == "1";
  if (name == "anregung") {
    if (wert == "ms") w.anregung = 0;
    else if (wert == "kollektiv") w.anregung = 1;
    else if (wert == "produkt") w.anregung = 2;
    else throw std::invalid_argument("unbekannte Anregung: " + wert);
  } else if (name == "ideal") {
    w.ideal = an;
  } else if (name == "exakt") {
    w.exakt = an;
  } else if (name == "verluste_labor") {
    w.verluste_labor = an;
  } else if (name == "verluste_dunkel") {
    w.verluste_dunkel = an;
  } else {
    throw std::invalid_argument("unbekannte Option: " + name);
  }
  vergiss();
}

// Nothing made for the old sample set may survive: a dark state is first averaged back into a lab
// state and dark snapshots are deleted. The count is narrowed to 32 bits, so the caller has to
// bound it.
void Maschine::mittel(double t2stern, long anzahl, double feldstreuung) {
  if (anzahl < 1) throw std::invalid_argument("MITTEL braucht mindestens eine Probe");
  if (modus_ == Modus::dunkel) nach_labor();
  // Per-sample snapshots would not fit the new sample set.
  for (auto it = gemerkt_.begin(); it != gemerkt_.end();) {
    if (it->second.modus == Modus::dunkel) {
      gemerkt_bytes_ -= it->second.bytes;
      it = gemerkt_.erase(it);
    } else {
      ++it;
    }
  }
  aufbau_.t2stern = t2stern;
  aufbau_.anzahl_proben = static_cast<int32_t>(anzahl);
  aufbau_.feldstreuung = feldstreuung;
  vergiss();
}

void Maschine::start(Start art, char block, int ms, int mI) {
  dunkel_.clear();
  labor_.assign(kLabor, cplx{});
  modus_ = Modus::labor;
  switch (art) {
    case Start::kStationaer:
      labor_ = zuzazid::stationaer(gen(true));
      break;
    case Start::kThermisch:
      for (int L = 0; L < 9; ++L) labor_[zuzazid::besetzung_pos(L)] = 1.0 / 9;
      break;
    case Start::kRein: {
      // Level order is nine ground, nine excited, then three singlet levels. For 'e' with ms 1 and
      // mI 1 the index is 9 + 3 + 1 = 13. Any letter but g and e selects the singlet, where ms is
      // ignored. The caller must keep ms and mI within 0 to 2.
      const int L = block == 'g' ? 3 * ms + mI : (block == 'e' ? 9 + 3 * ms + mI : 18 + mI);
      labor_[zuzazid::besetzung_pos(L)] = 1.0;
      break;
    }
  }
}

void Maschine::proben_bereit() {
  if (hat_proben_) return;
  proben_ = zuzazid::proben(aufbau_);
  korrektur_ = zuzazid::korrektur(aufbau_);
  hat_proben_ = true;
}

// Splits the lab state into one ground-state copy per sample. Samples are prepared before the
// early return because a parameter change may have made them stale while the state was already
// dark.
void Maschine::nach_dunkel() {
  proben_bereit();
  if (modus_ == Modus::dunkel) return;
  if (modus_ == Modus::kein) throw std::runtime_error(kKeinZustand);
  double b = 0;
  for (int L = 0; L < 9; ++L) b += labor_[zuzazid::besetzung_pos(L)].real();
  // Population outside the ground state is dropped by the split, so at most 1e-4 may be there.
  // With b = 0.99995 the rest is 0.00005: the state is accepted, and the division by b brings its
  // trace back to 1.
  if (1 - b > 1e-4) throw std::runtime_error("angeregter Zustand oder Singulett noch besetzt: erst DUNKEL abwarten");
  // b near 1 here, or the state was not a density matrix (b > 1 or not a number).
  if (!(b > 0) || !std::isfinite(b)) throw std::runtime_error("Grundzustand ohne Besetzung: Zustand ist ungueltig");
  Vektor d(labor_.begin(), labor_.begin() + kGrund);
  for (auto& x : d) x /= b;
  dunkel_.assign(proben_.size(), d);
  modus_ = Modus::dunkel;
}

void Maschine::nach_labor() {
  if (modus_ == Modus::kein) throw std::runtime_error(kKeinZustand);
  if (modus_ == Modus::labor) return;
  // als_labor() decides by modus_, so the average is taken before the samples are cleared and the
  // mode switches.
  labor_ = als_labor();
  dunkel_.clear();
  modus_ = Modus::labor;
}

Vektor Maschine::mittel_dunkel() const {
  Vektor m(kGrund);
  for (size_t k = 0; k < dunkel_.size() && k < proben_.size(); ++k)
    for (int i = 0; i < kGrund; ++i) m[i] += proben_[k].gewicht * dunkel_[k][i];
  return m;
}

Vektor Maschine::als_labor() const {
  if (modus_ == Modus::kein) throw std::runtime_error(kKeinZustand);
  if (modus_ == Modus::labor) return labor_;
  Vektor x = mittel_dunkel();
  // The ground block comes first in a lab vector, so growing from 81 to 171 entries appends empty
  // excited and singlet blocks.
  x.resize(kLabor);
  return x;
}

// The split into samples is given up here: a pulse after this evolution starts again from
// identical copies of the average.
void Maschine::bewege(bool laser, double t) {
  nach_labor();
  const double vorher = spur(labor_, zuzazid::kLevel);
  labor_ = zuzazid::mal(schritt(laser, t), labor_);
  pruefe_spur(vorher, spur(labor_, zuzazid::kLevel));
}

void Maschine::puls(const zuzazid::Puls& p) {
  nach_dunkel();
  if (dunkel_.size() != proben_.size()) throw std::runtime_error("Zustand passt nicht zu den Proben");
  // A pulse of duration 0 only splits the state into the samples.
  if (p.dauer == 0) return;
  auto it = pulse_.find(p);
  if (it == pulse_.end()) {
    auto U = zuzazid::puls_propagatoren(aufbau_, proben_, korrektur_, p, threads_);
    const size_t b = bytes(U);
    // A single set above the limit is still stored, alone, because the loop below reads it from
    // the map.
    if (puls_bytes_ + b > kPulsBytesHoechstens) {
      pulse_.clear();
      puls_bytes_ = 0;
    }
    puls_bytes_ += b;
    it = pulse_.emplace(p, std::move(U)).first;
  }
  const std::vector<Mat>& U = it->second;
  // One matrix-vector product per sample is too little work to start threads for; only large
  // ensembles (at least about 10^6 complex multiply-adds per thread) are spread over threads.
  const long arbeit = static_cast<long>(dunkel_.size()) * kGrund * kGrund;
  // One sample takes 81 * 81 = 6561 multiply-adds: 287 samples make 1.9 million and stay on one
  // thread, 1000 make 6.6 million and get up to six. The inner maximum keeps clamp's upper bound
  // from falling below its lower one, which would be undefined.
  const int threads = static_cast<int>(std::clamp<long>(arbeit / 1000000, 1, std::max(threads_, 1)));
  zuzazid::parallel_for(static_cast<long>(dunkel_.size()), threads,
                        [&](long k) {
                          // Each task touches only its own sample, so no locks are needed.
                          const double vorher = spur(dunkel_[k], 9);
                          dunkel_[k] = zuzazid::mal(U[k], dunkel_[k]);
                          pruefe_spur(vorher, spur(dunkel_[k], 9));
                        });
}

void Maschine::merke(const std::string& name) {
  if (modus_ == Modus::kein) throw std::runtime_error(kKeinZustand);
  size_t bytes = labor_.size() * sizeof(zuzazid::cplx);
  for (const Vektor& d : dunkel_) bytes += d.size() * sizeof(zuzazid::cplx);
  const auto alt = gemerkt_.find(name);
  // An overwritten snapshot gives its bytes back, so reusing a name does not eat up the limit. The
  // check precedes the store: a refused command leaves the old snapshot in place.
  const size_t frei = alt == gemerkt_.end() ? 0 : alt->second.bytes;
  if (gemerkt_bytes_ - frei + bytes > kGemerktBytesHoechstens)
    throw std::runtime_error("MERKE: gemerkte Zustaende belegen mehr als 1024 MiB: " + name);
  gemerkt_[name] = Merk{modus_, labor_, dunkel_, bytes};
  gemerkt_bytes_ = gemerkt_bytes_ - frei + bytes;
}

// Copies instead of moving, so a snapshot can be fetched repeatedly. A dark one needs samples for
// its average, which may have become stale since.
void Maschine::hole(const std::string& name) {
  auto it = gemerkt_.find(name);
  if (it == gemerkt_.end()) throw std::runtime_error("nichts gemerkt unter: " + name);
  modus_ = it->second.modus;
  labor_ = it->second.labor;
  dunkel_ = it->second.dunkel;
  if (modus_ == Modus::dunkel) proben_bereit();
}

// Instead of moving the state forward, this carries the emission row vector r through the
// propagator: r P^i applied to the state gives the rate after i steps. The weighted sum F then
// turns any state into a photon number by one scalar product, so further readouts with the same
// window and step need no evolution.
const Vektor& Maschine::lesefunktional(double fenster, double schritt_us) {
  const auto schluessel = std::make_pair(fenster, schritt_us);
  if (auto it = auslesen_.find(schluessel); it != auslesen_.end()) return it->second;
  const Mat& P = schritt(true, schritt_us);
  Vektor r = zuzazid::strahlung(aufbau_.werte);
  Vektor F(kLabor);
  // Rounding absorbs division error: 0.3 / 0.1 gives 2.9999999999999996 and becomes 3 steps. A
  // negative or NaN result skips the loop and leaves F at zero.
  const double N = std::round(fenster / schritt_us);
  if (N >= 0) {
    const long n = static_cast<long>(N);
    for (long i = 0; i <= n; ++i) {
      // Trapezoid rule with half weight at both ends: three steps of 0.1 are weighted 0.05, 0.1,
      // 0.1, 0.05.
      const double w = (i == 0 || i == n) ? schritt_us * 0.5 : schritt_us;
      for (int j = 0; j < kLabor; ++j) F[j] += w * r[j];
      if (i < n) r = zuzazid::mal(r, P);
    }
  }
  if (auslesen_.size() >= kAuslesenHoechstens) auslesen_.clear();
  return auslesen_.emplace(schluessel, std::move(F)).first->second;
}

void Maschine::lies(Bericht& b, double fenster, double schritt_us) {
  const Vektor x = als_labor();
  const double photonen = zuzazid::punkt(lesefunktional(fenster, schritt_us), x).real();
  b.beginne("lies");
  zahl(b.feld("photonen"), photonen, "photonen");
  b.ende();
}

void Maschine::leuchtkurve(Bericht& b, double schritt_us, long anzahl) {
  Vektor x = als_labor();
  const Mat& P = schritt(true, schritt_us);
  const Vektor s = zuzazid::strahlung(aufbau_.werte);
  std::vector<double> rate;
  for (long i = 0; i < anzahl; ++i) {
    rate.push_back(zuzazid::punkt(s, x).real());
    // The first point is the rate at time 0, so n points take n - 1 steps and the last product is
    // left out.
    if (i + 1 < anzahl) x = zuzazid::mal(P, x);
  }
  b.beginne("leuchtkurve");
  zahl(b.feld("schritt"), schritt_us, "schritt");
  zahlen(b.feld("rate"), rate, "rate");
  b.ende();
}

void Maschine::zustand(Bericht& b, bool voll) {
  b.beginne("zustand");
  if (modus_ == Modus::kein) throw std::runtime_error(kKeinZustand);
  if (modus_ == Modus::dunkel) {
    const Vektor m = mittel_dunkel();
    std::vector<double> besetzung;
    for (int L = 0; L < 9; ++L) besetzung.push_back(m[zuzazid::besetzung_pos(L)].real());
    b.feld("system") += "\"dunkel\"";
    b.feld("proben") += std::to_string(dunkel_.size());
    zahlen(b.feld("besetzung"), besetzung, "besetzung");
    if (voll) komplex(b.feld("gg"), m.data(), kGrund, "gg");
  } else {
    kenn(b.weiter(), zuzazid::kennzahlen(labor_, aufbau_.werte));
    std::vector<double> besetzung;
    for (int L = 0; L < zuzazid::kLevel; ++L) besetzung.push_back(labor_[zuzazid::besetzung_pos(L)].real());
    b.feld("system") += "\"labor\"";
    zahlen(b.feld("besetzung"), besetzung, "besetzung");
    if (voll) {
      komplex(b.feld("gg"), labor_.data(), 81, "gg");
      komplex(b.feld("ee"), labor_.data() + 81, 81, "ee");
      komplex(b.feld("ss"), labor_.data() + 162, 9, "ss");
    }
  }
  b.ende();
}

void Maschine::kurve(Bericht& b, const std::string& name, double von, double bis, long anzahl) {
  if (anzahl < 1) throw std::invalid_argument("KURVE braucht mindestens einen Punkt");
  std::vector<double> x(anzahl);
  // Both ends are included: 0 to 600 with 4 points gives 0, 200, 400, 600. One point is handled
  // apart, as the formula would divide by zero.
  for (long i = 0; i < anzahl; ++i) x[i] = anzahl == 1 ? von : von + (bis - von) * i / (anzahl - 1);
  // Refuses an unknown name before any work (and builds the name table before the threads start).
  zuzazid::Aufbau probe = aufbau_;
  zuzazid::setze(probe, name, von);
  std::vector<zuzazid::Kennzahlen> k(anzahl);
  zuzazid::parallel_for(anzahl, threads_, [&](long i) {
    // A private copy per task leaves the machine's own parameters and caches untouched, and k[i]
    // keeps the results in the order of x.
    zuzazid::Aufbau kopie = aufbau_;
    zuzazid::setze(kopie, name, x[i]);
    k[i] = zuzazid::kennzahlen(zuzazid::stationaer(zuzazid::l_labor(kopie, true)), kopie.werte);
  });
  b.beginne("kurve");
  b.feld("name") += "\"" + name + "\"";
  zahlen(b.feld("werte"), x, "werte");
  auto spalte = [&](double zuzazid::Kennzahlen::*f) {
    std::vector<double> v;
    for (const auto& e : k) v.push_back(e.*f);
    return v;
  };
  zahlen_oder_null(b.feld("kernspin_in_ms0"), spalte(&zuzazid::Kennzahlen::kernspin_in_ms0));
  zahlen_oder_null(b.feld("anteil_mI_plus1_in_ms0"), spalte(&zuzazid::Kennzahlen::anteil_mI_plus1_in_ms0));
  zahlen(b.feld("kernspin_gesamt"), spalte(&zuzazid::Kennzahlen::kernspin_gesamt), "kernspin_gesamt");
  zahlen_oder_null(b.feld("elektron_in_ms0"), spalte(&zuzazid::Kennzahlen::elektron_in_ms0));
  zahlen(b.feld("leuchten"), spalte(&zuzazid::Kennzahlen::leuchten), "leuchten");
  b.ende();
}

void Maschine::linien(Bericht& b) {
  const zuzazid::Linien l = zuzazid::linien(aufbau_);
  b.beginne("linien");
  zahlen(b.feld("linien"), {l.linien.begin(), l.linien.end()}, "linien");
  zahlen(b.feld("elektronlinie"), {l.elektronlinie.begin(), l.elektronlinie.end()}, "elektronlinie");
  zahlen(b.feld("kernlinie"), {l.kernlinie.begin(), l.kernlinie.end()}, "kernlinie");
  b.ende();
}

void Maschine::verstaerkung(Bericht& b) {
  std::vector<double> je_ms;
  for (int m = 0; m < 3; ++m) je_ms.push_back(zuzazid::rf_verstaerkung(aufbau_.werte, aufbau_.werte.feld_G, m));
  b.beginne("verstaerkung");
  zahlen(b.feld("je_ms"), je_ms, "je_ms");
  b.ende();
}

void Maschine::querrelaxation(Bericht& b, double oben, double schritt_G) {
  const zuzazid::Quer q = zuzazid::querrelaxation(aufbau_.werte, oben, schritt_G);
  b.beginne("querrelaxation");
  zahlen(b.feld("P1"), q.P1, "P1");
  zahlen(b.feld("NV109"), q.NV109, "NV109");
  b.ende();
}

}  // namespace steinrechner
