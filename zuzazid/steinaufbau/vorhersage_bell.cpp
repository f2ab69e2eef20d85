#include "zuzazid/steinaufbau/vorhersage_bell.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "zuzazid/ensemble.h"
#include "zuzazid/groessen.h"
#include "zuzazid/liouville.h"
#include "zuzazid/mat.h"
#include "zuzazid/steinaufbau/labor_aufbau.h"

namespace zuzazid {

namespace {

// Radio-frequency Rabi frequency the nuclear pi/2 pulse is planned with, MHz.
constexpr double kRfGewollt = 0.02;

// Fidelity with (|ms 0, mI +1> + e^{iφ}|ms -1, mI 0>)/√2 at the best phase φ, after the RF pulse
// and then the MW pulse, averaged over the ensemble.
double guete(const Vektor& rho, const std::vector<Probe>& proben_liste, const std::vector<Mat>& rf,
             const std::vector<Mat>& mw) {
  if (proben_liste.empty()) return 0;
  Vektor summe(kGrund, cplx(0, 0));
  for (std::size_t k = 0; k < proben_liste.size(); ++k) {
    const Vektor nachher = mal(mw[k], mal(rf[k], rho));
    for (int i = 0; i < kGrund; ++i) summe[i] += proben_liste[k].gewicht * nachher[i];
  }
  return (summe[30].real() + summe[70].real()) / 2 + std::abs(summe[34]);
}

}  // namespace

Bell bell(const Rechenwerte& r, int threads) {
  const Aufbau a = labor_aufbau(r, r.fehlwinkel_grad * kPi / 180);
  const Vektor stationaer_an = stationaer(l_labor(a, true));
  const Kennzahlen k = kennzahlen(stationaer_an, a.werte);
  const Vektor nach_pause = mal(expm(mal(l_labor(a, false), 20.0)), stationaer_an);

  // The pulses act on centres aligned with the field, with the ensemble spread of the setup.
  Aufbau p = a;
  p.werte.T2n_gs = r.kernspin_t2_dunkel_us;
  p.werte.exakt = true;
  p.t2stern = r.t2stern_us;
  p.feldstreuung = r.mikrowelle_feldstreuung;
  p.werte.winkel = 0;
  const std::vector<Probe> proben_liste = proben(p);
  const std::vector<double> korr = korrektur(p);
  const std::array<double, 9> diag = saekular_diag(p.werte, r.feld_G);
  double e[9];
  for (int i = 0; i < 9; ++i) e[i] = diag[i] + korr[i];

  Bell b;
  b.kernspin_in_ms0 = k.kernspin_in_ms0;
  b.elektron_in_ms0 = k.elektron_in_ms0;
  const double mw_gewollt = std::fabs(p.werte.A_par_gs) / std::sqrt(3.0);
  b.mikrowelle_reicht = r.mikrowelle_rabi_hoechstens_MHz >= mw_gewollt;
  b.mikrowelle_rabi_MHz = b.mikrowelle_reicht ? mw_gewollt : r.mikrowelle_rabi_hoechstens_MHz;
  b.radiowelle_reicht = r.radiowelle_rabi_hoechstens_MHz >= kRfGewollt;
  b.radiowelle_rabi_MHz = b.radiowelle_reicht ? kRfGewollt : r.radiowelle_rabi_hoechstens_MHz;
  // A drive of strength zero (or less) would need an endless pulse.
  if (!(b.mikrowelle_rabi_MHz > 0)) {
    throw std::runtime_error("Bell-Zustand: die Mikrowelle erreicht am Stein keine Rabi-Frequenz über 0");
  }
  if (!(b.radiowelle_rabi_MHz > 0)) {
    throw std::runtime_error("Bell-Zustand: die Radiowelle erreicht am Stein keine Rabi-Frequenz über 0");
  }

  const double f_mw = e[7] - e[4];
  const double f_rf = e[4] - e[3];
  const Puls rf_puls{1 / (4 * b.radiowelle_rabi_MHz), f_mw, 0, 0, f_rf, b.radiowelle_rabi_MHz, 0};
  const Puls mw_puls{1 / (2 * b.mikrowelle_rabi_MHz), f_mw, b.mikrowelle_rabi_MHz, 0, f_rf, 0, 0};
  const std::vector<Mat> rf = puls_propagatoren(p, proben_liste, korr, rf_puls, threads);
  const std::vector<Mat> mw = puls_propagatoren(p, proben_liste, korr, mw_puls, threads);

  Vektor start(nach_pause.begin(), nach_pause.begin() + kGrund);
  double spur = 0;
  for (int i = 0; i < kGrund; i += 10) spur += start[i].real();
  for (cplx& x : start) x /= spur;
  b.start_im_zustand = start[30].real();
  b.guete = guete(start, proben_liste, rf, mw);

  Vektor perfekt(kGrund, cplx(0, 0));
  perfekt[30] = 1;
  b.guete_perfekter_start = guete(perfekt, proben_liste, rf, mw);
  return b;
}

}  // namespace zuzazid
