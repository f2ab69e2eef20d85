#include "zuzazid/ensemble.h"

#include <cmath>
#include <stdexcept>

#include "zuzazid/liouville.h"
#include "zuzazid/modell.h"
#include "zuzazid/parallel.h"

namespace zuzazid {

std::vector<Probe> proben(const Aufbau& aufbau) {
  static constexpr double kKnoten[7] = {-2.6519613568352334, -1.6735516287674714, -0.8162878828589646, 0,
                                        0.8162878828589646,  1.6735516287674714,  2.6519613568352334};
  static constexpr double kGewichte[7] = {0.0005482688559722182, 0.03075712396758651, 0.24012317860501273,
                                          0.45714285714285713,   0.24012317860501273, 0.03075712396758651,
                                          0.0005482688559722182};
  std::vector<double> verstimmungen;
  if (aufbau.t2stern > 0) {
    const int nd = aufbau.anzahl_proben;
    if (nd < 1) throw std::invalid_argument("MITTEL braucht mindestens eine Probe");
    for (int i = 0; i < nd; ++i)
      verstimmungen.push_back(std::tan(((i + 0.5) / nd - 0.5) * kPi) / (kZweiPi * aufbau.t2stern));
  } else {
    verstimmungen.push_back(0.0);
  }
  std::vector<Probe> liste;
  const double nd = static_cast<double>(verstimmungen.size());
  for (double d : verstimmungen) {
    if (aufbau.feldstreuung != 0) {
      for (int k = 0; k < 7; ++k) liste.push_back({d, 1 + kWurzel2 * aufbau.feldstreuung * kKnoten[k], kGewichte[k] / nd});
    } else {
      liste.push_back({d, 1.0, 1.0 / nd});
    }
  }
  return liste;
}

std::vector<Mat> puls_propagatoren(const Aufbau& aufbau, const std::vector<Probe>& proben_liste,
                                   const std::vector<double>& korr, const Puls& p, int threads) {
  const Werte& w = aufbau.werte;
  const Mat L_dunkel = w.verluste_dunkel ? liouville(nullptr, grund_spruenge(w), 9, grund_karte(), kGrund) : Mat(kGrund);
  std::vector<Mat> U(proben_liste.size());
  parallel_for(static_cast<long>(proben_liste.size()), threads, [&](long k) {
    const Probe& pr = proben_liste[k];
    Klein H = h_rot_grund(w, w.feld_G, p.f_mw, p.rabi_mw * pr.faktor, p.phase_mw, p.f_rf, p.rabi_rf, p.phase_rf, w.ideal);
    for (int i = 0; i < 9; ++i) {
      const double sz = i < 3 ? 1.0 : (i < 6 ? 0.0 : -1.0);
      H(i, i) += pr.verstimmung * sz + (i < static_cast<int>(korr.size()) ? korr[i] : 0.0);
    }
    const Mat L = plus(liouville(&H, {}, 9, grund_karte(), kGrund), L_dunkel);
    U[k] = expm_hermitesch(mal(L, p.dauer), 9);
  });
  return U;
}

}  // namespace zuzazid
