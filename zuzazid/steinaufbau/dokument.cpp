/*
 * Builds the result document as JSON text by joining strings. The opening part leaves its object
 * open and each prediction block starts with a comma, so the caller appends the wanted blocks and
 * then the closing brace. Members keep the order in which they are added. A number that is not
 * finite throws and yields no text, which is why numbers pass through one check on their way into
 * the document.
 */
#include "zuzazid/steinaufbau/dokument.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "zuzazid/steinaufbau/json.h"
#include "zuzazid/steinaufbau/katalog.h"
#include "zuzazid/steinaufbau/zahl.h"

namespace zuzazid {

namespace {

// JSON has no infinity or not-a-number; such a value means an input was zero, negative or absurdly
// large or small where the formula needs a sensible positive number.
std::string endlich(const std::string& name, double x) {
  if (!std::isfinite(x)) {
    throw std::runtime_error("Ergebnis ist keine endliche Zahl: " + name +
                             " (ein Wert des Aufbaus ist 0, negativ oder außerhalb jedes sinnvollen Bereichs)");
  }
  // The text goes into the document without quotes, as a JSON number.
  return zahl17(x);
}

// Builds `"name":value,` lists of numbers in the order given.
class Glieder {
 public:
  // endlich runs before teil is entered, so a throw leaves the members collected so far unchanged.
  void zahl(const char* name, double x) { teil(name, endlich(name, x)); }
  // The text is inserted as it stands, so the caller must pass finished JSON: a quoted string, an
  // object, a list, true, false or an integer.
  void roh(const char* name, const std::string& text) { teil(name, text); }
  std::string objekt() const { return "{" + text_ + "}"; }

 private:
  void teil(const char* name, const std::string& wert) {
    // The comma goes in front of every member but the first, so none trails at the end and an
    // object without members becomes {}.
    if (!text_.empty()) text_ += ',';
    text_ += json_text(name) + ":" + wert;
  }
  std::string text_;
};

// An empty vector gives [], and two texts a and b give ["a","b"].
std::string text_liste(const std::vector<std::string>& texte) {
  std::string s = "[";
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (i != 0) s += ',';
    s += json_text(texte[i]);
  }
  return s + "]";
}

std::string schritt_objekt(const Schritt& s) {
  Glieder g;
  g.roh("name", json_text(s.name));
  // Uses endlich directly instead of zahl so that the error names the calculation step; zahl would
  // report just the word wert.
  g.roh("wert", endlich(s.name, s.wert));
  g.roh("einheit", json_text(s.einheit));
  g.roh("belegt", json_text(rang_name(s.belegt)));
  g.roh("formel", json_text(s.formel));
  g.roh("aus", text_liste(s.aus));
  return g.objekt();
}

}  // namespace

// Collects the translated values first, then the calculation path and the order header, and puts
// them together at the end. Any value that is not finite stops it before a document exists.
std::string dokument_anfang(const Rechenwerte& r, std::size_t bauteile_im_katalog) {
  Glieder werte;
  werte.zahl("anregungsrate_je_us", r.anregungsrate_je_us);
  werte.zahl("fehlstellen_im_licht", r.fehlstellen_im_licht);
  werte.zahl("feld_G", r.feld_G);
  werte.zahl("fehlwinkel_grad", r.fehlwinkel_grad);
  werte.zahl("t2stern_us", r.t2stern_us);
  werte.zahl("feldspanne_G", r.feldspanne_G);
  werte.zahl("feldbreite_MHz", r.feldbreite_MHz);
  werte.zahl("feldwinkel_max_grad", r.feldwinkel_max_grad);
  werte.zahl("mikrowelle_feldstreuung", r.mikrowelle_feldstreuung);
  werte.zahl("mikrowelle_rabi_hoechstens_MHz", r.mikrowelle_rabi_hoechstens_MHz);
  werte.zahl("radiowelle_rabi_hoechstens_MHz", r.radiowelle_rabi_hoechstens_MHz);
  werte.zahl("radiowelle_verstaerkung", r.radiowelle_verstaerkung);
  werte.zahl("sammelanteil", r.sammelanteil);
  werte.zahl("quantenausbeute", r.quantenausbeute);
  werte.zahl("laserrauschen", r.laserrauschen);
  werte.zahl("stromrauschen_A_je_wurzelHz", r.stromrauschen_A_je_wurzelHz);
  werte.zahl("kernspin_t2_dunkel_us", r.kernspin_t2_dunkel_us);
  // Not written, but both predictions divide by it.
  endlich("anteil_ausrichtung", r.anteil_ausrichtung);

  std::string weg = "[";
  for (std::size_t i = 0; i < r.rechenweg.size(); ++i) {
    if (i != 0) weg += ',';
    weg += schritt_objekt(r.rechenweg[i]);
  }
  weg += "]";

  // These lines use zahl17 without a check because the same five values have already passed
  // endlich in the werte object above; a further value added here needs its own check. The names
  // after WERT are ones that setze accepts, so a renaming there has to be followed here.
  const std::vector<std::string> kopf = {
      "WERT feld_G " + zahl17(r.feld_G),
      "WERT winkel_grad " + zahl17(r.fehlwinkel_grad),
      "WERT pumpe " + zahl17(r.anregungsrate_je_us),
      "MITTEL " + zahl17(r.t2stern_us) + " 41 " + zahl17(r.mikrowelle_feldstreuung),
  };

  Glieder d;
  d.roh("implementation", json_text("phasenhof-steinaufbau-v1"));
  d.roh("aufbau", json_text(r.name));
  // Counts are integers and cannot be infinite, so they go in raw without endlich.
  d.roh("bauteile_im_katalog", std::to_string(bauteile_im_katalog));
  d.roh("rechenwerte", werte.objekt());
  d.roh("rechenweg", weg);
  d.roh("hinweise", text_liste(r.hinweise));
  d.zahl("preis_eur", r.preis_eur);
  d.roh("teile_ohne_preis", std::to_string(r.teile_ohne_preis));
  d.roh("auftrag_kopf", text_liste(kopf));
  const std::string ganz = d.objekt();
  // objekt() always ends in a brace, so cutting one character reopens exactly the outer object:
  // {"a":1} becomes {"a":1 and can take further members.
  return ganz.substr(0, ganz.size() - 1);
}

// The leading comma makes this valid just behind dokument_anfang or another block, never as a
// document of its own. The blocks do not depend on each other, so either can be left out.
std::string auslese_block(const Auslese& a) {
  Glieder g;
  g.zahl("fenster_us", a.fenster_us);
  g.zahl("photonen_je_fehlstelle_hell", a.photonen_je_fehlstelle_hell);
  g.zahl("kontrast_eine_ausrichtung", a.kontrast_eine_ausrichtung);
  g.zahl("kontrast_am_detektor", a.kontrast_am_detektor);
  g.zahl("anteil_andere_ausrichtungen", a.anteil_andere_ausrichtungen);
  g.zahl("photonen_am_detektor_je_schuss", a.photonen_am_detektor_je_schuss);
  g.zahl("schrotrauschen_relativ", a.schrotrauschen_relativ);
  g.zahl("strom_uA", a.strom_uA);
  g.zahl("kernspin_zurueck_us", a.kernspin_zurueck_us);
  g.zahl("elektronikrauschen_relativ", a.elektronikrauschen_relativ);
  g.zahl("rauschen_je_schusspaar", a.rauschen_je_schusspaar);
  g.zahl("schusspaare_fuer_1_prozent", a.schusspaare_fuer_1_prozent);
  return ",\"auslese\":" + g.objekt();
}

std::string bell_block(const Bell& b) {
  Glieder g;
  g.zahl("kernspin_in_ms0", b.kernspin_in_ms0);
  g.zahl("elektron_in_ms0", b.elektron_in_ms0);
  g.zahl("start_im_zustand", b.start_im_zustand);
  g.zahl("guete", b.guete);
  g.zahl("guete_perfekter_start", b.guete_perfekter_start);
  g.zahl("mikrowelle_rabi_MHz", b.mikrowelle_rabi_MHz);
  // The bare words true and false are JSON booleans; through json_text they would become strings.
  g.roh("mikrowelle_reicht", b.mikrowelle_reicht ? "true" : "false");
  g.zahl("radiowelle_rabi_MHz", b.radiowelle_rabi_MHz);
  g.roh("radiowelle_reicht", b.radiowelle_reicht ? "true" : "false");
  return ",\"bell\":" + g.objekt();
}

}  // namespace zuzazid
