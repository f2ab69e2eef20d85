// The engine's job machine: parameters, the current state (lab state or dark ensemble), named
// snapshots and caches of Liouvillians, propagators and readout functionals. One per run, used from
// one thread; only its parallel loops (PULS, KURVE) run tasks on further threads.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zuzazid/ensemble.h"
#include "zuzazid/groessen.h"
#include "zuzazid/mat.h"
#include "zuzazid/werte.h"
#include "zuzazid/steinrechner/ausgabe.h"

namespace steinrechner {

using zuzazid::Mat;
using zuzazid::Vektor;

class Maschine {
 public:
  enum class Modus { kein = 0, labor = 1, dunkel = 2 };

  explicit Maschine(int threads) : threads_(threads) {}

  // Parameter commands; each clears the caches.
  void wert(const std::string& name, double wert);
  void raten(const double r[6]);
  void option(const std::string& name, const std::string& wert);
  void mittel(double t2stern, long anzahl, double feldstreuung);

  // State commands.
  enum class Start { kStationaer, kThermisch, kRein };
  void start(Start art, char block = 'g', int ms = 0, int mI = 0);
  void laser(double t) { bewege(true, t); }
  void dunkel(double t) { bewege(false, t); }
  void puls(const zuzazid::Puls& p);
  void merke(const std::string& name);
  void hole(const std::string& name);

  // Reporting commands; each appends one record.
  void lies(Bericht& b, double fenster, double schritt);
  void leuchtkurve(Bericht& b, double schritt, long anzahl);
  void zustand(Bericht& b, bool voll);
  void kurve(Bericht& b, const std::string& name, double von, double bis, long anzahl);
  void linien(Bericht& b);
  void verstaerkung(Bericht& b);
  void querrelaxation(Bericht& b, double oben, double schritt);

  // The state as a lab state (171 values) without changing it.
  Vektor als_labor() const;
  // Weighted mean ground matrix of the dark ensemble (81 values).
  Vektor mittel_dunkel() const;
  Modus modus() const { return modus_; }
  const zuzazid::Aufbau& aufbau() const { return aufbau_; }
  size_t proben_anzahl() const { return dunkel_.size(); }

 private:
  struct Merk {
    Modus modus;
    Vektor labor;
    std::vector<Vektor> dunkel;
    size_t bytes = 0;  // of labor and dunkel
  };

  void vergiss();
  const Mat& gen(bool laser);
  const Mat& schritt(bool laser, double t);
  const Vektor& lesefunktional(double fenster, double schritt);
  void proben_bereit();
  void nach_dunkel();
  void nach_labor();
  void bewege(bool laser, double t);

  zuzazid::Aufbau aufbau_;
  int threads_;
  bool hat_L_an_ = false, hat_L_aus_ = false, hat_proben_ = false;
  Mat L_an_, L_aus_;
  std::map<double, Mat> schritte_an_, schritte_aus_;
  std::map<zuzazid::Puls, std::vector<Mat>> pulse_;
  size_t puls_bytes_ = 0;
  std::map<std::pair<double, double>, Vektor> auslesen_;
  std::vector<zuzazid::Probe> proben_;
  std::vector<double> korrektur_;
  Modus modus_ = Modus::kein;
  Vektor labor_;
  std::vector<Vektor> dunkel_;
  std::map<std::string, Merk> gemerkt_;
  size_t gemerkt_bytes_ = 0;  // of all snapshots, bounded so that MERKE cannot exhaust memory
};

}  // namespace steinrechner
