// Readout prediction: photon curves of a bright and a dark centre under the laser, the best readout
// window and the noise budget of one shot pair. Pure function of the record; one thread.
#pragma once

#include "zuzazid/steinaufbau/rechenwerte.h"

namespace zuzazid {

struct Auslese {
  double fenster_us = 0;
  double photonen_je_fehlstelle_hell = 0;
  double kontrast_eine_ausrichtung = 0;
  double kontrast_am_detektor = 0;
  double anteil_andere_ausrichtungen = 0;
  double photonen_am_detektor_je_schuss = 0;
  double schrotrauschen_relativ = 0;
  double strom_uA = 0;
  double kernspin_zurueck_us = -1;
  double elektronikrauschen_relativ = 0;
  double rauschen_je_schusspaar = 0;
  double schusspaare_fuer_1_prozent = 0;
};

// Fails with the physics core's errors, and with a German text when the setup gives no usable
// readout window (no excitation, or no contrast at any window length).
Auslese auslese(const Rechenwerte& r);

}  // namespace zuzazid
