// The record of one translation: the experiment's values, the calculation trail behind them, hints
// and the price. Plain data, filled by Uebersetzer and read by the predictions and the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuzazid {

// One looked-up input value and where it came from.
struct Groesse {
  double wert = 0;
  std::string einheit;
  std::string herkunft;
  std::string quelle;
};

// One entry of the calculation trail.
struct Schritt {
  std::string name;
  double wert = 0;
  std::string einheit;
  std::int32_t belegt = 0;
  std::string formel;
  std::vector<std::string> aus;
};

struct Rechenwerte {
  double anregungsrate_je_us = 0;
  double fehlstellen_im_licht = 0;
  double feld_G = 0;
  double fehlwinkel_grad = 0;
  double t2stern_us = 0;
  double mikrowelle_feldstreuung = 0;
  double mikrowelle_rabi_hoechstens_MHz = 0;
  double radiowelle_rabi_hoechstens_MHz = 0;
  double radiowelle_verstaerkung = 0;
  double sammelanteil = 0;
  double quantenausbeute = 0;
  double laserrauschen = 0;
  double stromrauschen_A_je_wurzelHz = 0;
  double anteil_ausrichtung = 0.25;
  double kernspin_t2_dunkel_us = 2000;
  double feldspanne_G = 0;
  double feldbreite_MHz = 0;
  double feldwinkel_max_grad = 0;
  std::vector<Schritt> rechenweg;
  std::vector<std::string> hinweise;
  std::string name;
  double preis_eur = 0;
  std::int32_t teile_ohne_preis = 0;
};

}  // namespace zuzazid
