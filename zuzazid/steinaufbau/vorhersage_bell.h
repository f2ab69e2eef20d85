// Bell-state prediction: optical pumping, a dark pause, an RF pi/2 and a selective MW pi pulse over
// the ensemble, and the fidelity with the electron-nuclear Bell state. Only the per-sample
// propagators run on `threads` threads; the result does not depend on the thread count.
#pragma once

#include "zuzazid/steinaufbau/rechenwerte.h"

namespace zuzazid {

struct Bell {
  double kernspin_in_ms0 = 0;
  double elektron_in_ms0 = 0;
  double start_im_zustand = 0;
  double guete = 0;
  double guete_perfekter_start = 0;
  double mikrowelle_rabi_MHz = 0;
  bool mikrowelle_reicht = false;
  double radiowelle_rabi_MHz = 0;
  bool radiowelle_reicht = false;
};

// Fails with the physics core's errors, and with a German text when a drive has no strength at all
// (the pulse would have to last forever).
Bell bell(const Rechenwerte& r, int threads);

}  // namespace zuzazid
