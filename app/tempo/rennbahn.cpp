/*
 * Works out the bar shares, texts and opacities of a case's lanes, for the live race and for the
 * replay. Both start from the list made by bahnen. live scales it by the longest time known or
 * running, while rennen keeps the lanes with a time and zeilen turns them into rows for one
 * moment. No state is held here, so the caller passes the current time or the replayed seconds
 * with each call.
 */
#include "tempo/rennbahn.h"

#include <algorithm>
#include <cmath>

#include "numtext/numtext.h"
#include "tempo/tempo_bericht_text.h"

namespace rennbahn {

std::vector<Bahn> bahnen(const TempoFall& fall, const std::vector<Gegner>& gegner, bool mitLeeren) {
  std::vector<Bahn> liste = {{"kern-exakt", "Phasenhof-Kern, exakt", true, fall.exakt(), false, std::nullopt},
                             {"kern-einfach", "Phasenhof-Kern, einfach", true, fall.einfach(), false, std::nullopt}};
  for (const Gegner& g : gegner) {
    auto z = fall.gegner.find(g.key);
    if (z != fall.gegner.end()) {
      Bahn b{g.key, g.name + " " + g.version, false, z->second.s, z->second.ueber, z->second.fehler};
      // A time no measurement can give has no bar and reads as the report reads it.
      if (b.s && !Zeit::moeglich(*b.s)) {
        b.s.reset();
        // A mark for the limit or a failure already there stays; only an unmarked lane, say with
        // 1e300 s, becomes a failed one.
        if (!b.ueber && !b.fehler) b.fehler = Zeit::kNichtDurch;
      }
      liste.push_back(std::move(b));
    } else if (mitLeeren) {
      liste.push_back({g.key, g.name + " " + g.version, false, std::nullopt, false, std::nullopt});
    }
  }
  return liste;
}

double balken(double breite, double anteil) {
  // std::clamp would pass a NaN through, so it is replaced first.
  const double a = std::isnan(anteil) ? 0.0 : std::clamp(anteil, 0.0, 1.0);
  return std::max(4.0, breite * a);
}

std::optional<std::vector<BahnZeile>> live(const TempoFall& fall, const std::vector<Gegner>& gegner,
                                           const std::optional<LaufendeBahn>& laufend, plattform::Zeitpunkt jetzt) {
  // Doubles as the flag that this case is being measured; it points into the argument.
  const LaufendeBahn* hier = laufend && laufend->fall == fall.fall ? &*laufend : nullptr;
  std::optional<double> liveZeit;
  if (hier) {
    if (!hier->bereit) {
      liveZeit = 0.0;
    } else if (hier->letzter) {
      // Once a run has finished, its time stands still until the next one ends; only the first run
      // grows with the clock.
      liveZeit = hier->letzter;
    } else if (hier->laufStart) {
      liveZeit = std::chrono::duration<double>(jetzt - *hier->laufStart).count();
    } else {
      liveZeit = 0.0;
    }
  }
  const std::vector<Bahn> liste = bahnen(fall, gegner, true);
  // A competitor counts once it has a time or is being measured; the library's own keys begin with
  // "kern".
  const bool mitGegner = std::any_of(liste.begin(), liste.end(), [](const Bahn& b) { return !b.unser && b.s; }) ||
                         (hier && hier->bahn.rfind("kern", 0) != 0);
  // The small start value keeps the divisor above zero when no time is.
  double skala = 1e-6;
  for (const Bahn& b : liste)
    if (b.s) skala = std::max(skala, *b.s);
  if (liveZeit) skala = std::max(skala, *liveZeit);
  // With the library alone, the slowest bar fills a quarter: 2 s against a scale of 8 gives 0.25.
  skala *= mitGegner ? 1 : 4;
  const bool irgendeine = std::any_of(liste.begin(), liste.end(), [](const Bahn& b) { return b.s.has_value(); });
  if (!hier && !irgendeine) return std::nullopt;

  std::vector<BahnZeile> zeilen;
  for (const Bahn& b : liste) {
    BahnZeile z{b.key, b.name, b.unser, 0, "", false, 1};
    if (hier && hier->bahn == b.key) {
      z.anteil = liveZeit ? *liveZeit / skala : 0;
      // Capped because after the last run fertig + 1 would read 7/6.
      z.text = "Lauf " + std::to_string(std::min(hier->fertig + 1, hier->laeufe)) + "/" + std::to_string(hier->laeufe) +
               " · " + (hier->bereit ? tempo_bericht_text::zeitText(liveZeit) : std::string("lädt …"));
    } else {
      z.anteil = b.s ? *b.s / skala : 0;
      // The limit mark wins over the time, so a lane with 300 s reads as past the limit while its
      // bar still uses the 300.
      z.text = b.ueber ? "über 5 Min" : b.fehler ? "–" : b.s ? tempo_bericht_text::zeitText(b.s) : "";
      z.fertig = b.s.has_value();
      z.deckkraft = b.s ? 1 : 0.45;
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

Rennen rennen(const TempoFall& fall, const std::vector<Gegner>& gegner) {
  Rennen r;
  for (Bahn& b : bahnen(fall, gegner, false))
    if (b.s) r.bahnen.push_back(std::move(b));
  r.laengste = 0;
  for (const Bahn& b : r.bahnen) r.laengste = std::max(r.laengste, *b.s);
  if (r.bahnen.empty()) r.laengste = 1;
  // An eighth of the longest time, at least 1: 300 s gives 37.5, 4 s gives 1.
  r.faktor = std::max(1.0, r.laengste * 0.125);
  return r;
}

std::vector<BahnZeile> zeilen(const Rennen& rennen, std::optional<double> gespielt) {
  std::vector<BahnZeile> liste;
  const double p = gespielt.value_or(0);
  for (const Bahn& b : rennen.bahnen) {
    // Relies on rennen having kept only lanes with a time.
    const double s = *b.s;
    // The bar stops at the lane's own time: after 3 s, a lane of 2 s is finished, and one of 4 s
    // stands at 3/300 when the longest is 300.
    BahnZeile z{b.key, b.name, b.unser, std::min(p, s) / rennen.laengste, "", gespielt && p >= s, 1};
    // Before the start the final times are shown; a lane under way shows the replayed clock.
    z.text = gespielt && p < s ? tempo_bericht_text::zeitText(p) : b.ueber ? "über 5 Min" : tempo_bericht_text::zeitText(s);
    liste.push_back(std::move(z));
  }
  return liste;
}

std::string rennenText(double faktor) {
  const std::string rest =
      "Gemessen wurden die Simulatoren einzeln nacheinander; hier laufen sie nebeneinander, jeder in seiner "
      "gemessenen Zeit für einen Lauf.";
  if (faktor <= 1.05) return "In Echtzeit. " + rest;
  // Whole digits written from the double: a library time of a hand-edited report fits no integer type.
  return "Im Zeitraffer, " + ph::fixed(std::floor(faktor), 0) + "-fach schneller abgespielt. " + rest;
}

// The pointer leads into the report and holds only while its list of cases is unchanged. Of
// several cases with the same name, the first is taken.
const TempoFall* gezeigt(const TempoBericht& bericht, const std::string& fall) {
  for (const TempoFall& f : bericht.faelle)
    if (f.fall == fall) return &f;
  return bericht.faelle.empty() ? nullptr : &bericht.faelle.back();
}

}  // namespace rennbahn
