/*
 * Runs auslese() and bell() end to end and checks their results mostly through relations between
 * returned fields, so few physics numbers are pinned. Each case starts from one shared record and
 * changes single fields to reach a cap, a boundary or an error path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "zuzazid/steinaufbau/vorhersage_auslese.h"
#include "zuzazid/steinaufbau/vorhersage_bell.h"

namespace zuzazid {
namespace {

// Fields not set here keep the defaults of Rechenwerte, and some tests rely on these numbers as
// literals.
Rechenwerte werte(double anregung) {
  Rechenwerte r;
  r.anregungsrate_je_us = anregung;
  r.fehlstellen_im_licht = 1e9;
  r.feld_G = 150;
  r.fehlwinkel_grad = 1;
  r.t2stern_us = 0.5;
  r.mikrowelle_feldstreuung = 0.05;
  r.mikrowelle_rabi_hoechstens_MHz = 2;
  r.radiowelle_rabi_hoechstens_MHz = 0.05;
  r.sammelanteil = 0.01;
  r.quantenausbeute = 0.8;
  r.laserrauschen = 0.01;
  r.stromrauschen_A_je_wurzelHz = 1e-13;
  return r;
}

TEST(Auslese, ZeitschrittUndFensterFolgenDerAnregung) {
  // Γ = 1: dt = 12/600 µs; Γ = 0.1: 12/Γ is capped at 60 µs, dt = 0.1 µs.
  for (const double anregung : {1.0, 0.1}) {
    const double dt = std::min(12 / anregung, 60.0) / 600;
    const Auslese a = auslese(werte(anregung));
    // The window is dt times a curve index from 1 to 600, so this quotient must be whole up to
    // rounding.
    const double schritte = a.fenster_us / dt;
    EXPECT_NEAR(schritte, std::round(schritte), 1e-9) << anregung;
    EXPECT_GT(a.fenster_us, 0);
    EXPECT_LE(a.fenster_us, 600 * dt + 1e-12);
    EXPECT_GT(a.kontrast_eine_ausrichtung, 0);
    EXPECT_LT(a.kontrast_eine_ausrichtung, 1);
    EXPECT_LT(a.kontrast_am_detektor, a.kontrast_eine_ausrichtung);
    // Recovery advances in 5 µs steps but is tested at every fourth one, which gives multiples of
    // 20 up to 4000 · 5 = 20000; -1 means not reached.
    EXPECT_TRUE(a.kernspin_zurueck_us == -1 ||
                (std::fmod(a.kernspin_zurueck_us, 20) == 0 && a.kernspin_zurueck_us >= 20 &&
                 a.kernspin_zurueck_us <= 20000));
    EXPECT_NEAR(a.schrotrauschen_relativ, 1 / std::sqrt(a.photonen_am_detektor_je_schuss), 1e-15);
    EXPECT_NEAR(a.strom_uA, a.photonen_am_detektor_je_schuss * 1.602e-19 / a.fenster_us * 1e12, 1e-9 * a.strom_uA);
    // The literal 0.01 is laserrauschen from werte() and must change with it.
    const double paar = std::sqrt(2.0) * std::hypot(a.elektronikrauschen_relativ, a.schrotrauschen_relativ, 0.01);
    EXPECT_NEAR(a.rauschen_je_schusspaar, paar, 1e-12 * paar);
    EXPECT_NEAR(a.schusspaare_fuer_1_prozent, std::pow(paar / (a.kontrast_am_detektor * 0.01), 2),
                1e-9 * a.schusspaare_fuer_1_prozent);
  }
}

TEST(Auslese, EineAusrichtungOhneUntergrund) {
  Rechenwerte r = werte(2);
  // A share of 1 makes the background weight 1 / 1 - 1 exactly 0, so exact comparison works.
  r.anteil_ausrichtung = 1;
  const Auslese a = auslese(r);
  EXPECT_EQ(a.anteil_andere_ausrichtungen, 0);
  EXPECT_DOUBLE_EQ(a.kontrast_am_detektor, a.kontrast_eine_ausrichtung);
}

TEST(Auslese, OhneAnregungKeinFenster) {
  EXPECT_THROW(auslese(werte(0)), std::runtime_error);
  EXPECT_THROW(auslese(werte(-1)), std::runtime_error);
}

TEST(Bell, AntriebsgrenzenUndThreads) {
  Rechenwerte r = werte(2);
  const Bell stark = bell(r, 1);
  EXPECT_TRUE(stark.mikrowelle_reicht);
  EXPECT_NEAR(stark.mikrowelle_rabi_MHz, 2.16519 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(stark.mikrowelle_rabi_MHz, 1.2500731, 1e-7);
  EXPECT_TRUE(stark.radiowelle_reicht);
  EXPECT_EQ(stark.radiowelle_rabi_MHz, 0.02);
  EXPECT_GT(stark.guete_perfekter_start, 0.5);
  EXPECT_LE(stark.guete_perfekter_start, 1 + 1e-9);
  EXPECT_GT(stark.start_im_zustand, 0);
  EXPECT_LT(stark.start_im_zustand, 1);

  // Samples are summed in list order after the threaded propagators, hence bitwise equality.
  const Bell mehr = bell(r, 4);
  EXPECT_EQ(mehr.guete, stark.guete);
  EXPECT_EQ(mehr.guete_perfekter_start, stark.guete_perfekter_start);

  // Both limits lie below the planned 1.25 and 0.02 MHz, so the limits themselves become the Rabi
  // frequencies.
  r.mikrowelle_rabi_hoechstens_MHz = 0.5;
  r.radiowelle_rabi_hoechstens_MHz = 0.005;
  const Bell schwach = bell(r, 2);
  EXPECT_FALSE(schwach.mikrowelle_reicht);
  EXPECT_EQ(schwach.mikrowelle_rabi_MHz, 0.5);
  EXPECT_FALSE(schwach.radiowelle_reicht);
  EXPECT_EQ(schwach.radiowelle_rabi_MHz, 0.005);
  // Comes from the laser steady state, before any pulse is planned.
  EXPECT_EQ(schwach.kernspin_in_ms0, stark.kernspin_in_ms0);

  // A limit equal to the planned value still counts as reached.
  r.radiowelle_rabi_hoechstens_MHz = 0.02;
  EXPECT_TRUE(bell(r, 2).radiowelle_reicht);
}

TEST(Bell, OhneAntriebAbgelehnt) {
  Rechenwerte r = werte(2);
  r.mikrowelle_rabi_hoechstens_MHz = 0;
  EXPECT_THROW(bell(r, 1), std::runtime_error);
  // Restores the microwave, whose check comes first, so the radio check is the one that throws.
  r = werte(2);
  r.radiowelle_rabi_hoechstens_MHz = -1;
  EXPECT_THROW(bell(r, 1), std::runtime_error);
}

}  // namespace
}  // namespace zuzazid
