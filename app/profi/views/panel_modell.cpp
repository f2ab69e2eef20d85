/*
 * Turns a program, a page and a number format into the strings and the content kind that the panel
 * displays, without touching a widget. seite() and wert() are the two directions of the stored
 * page setting.
 */
#include "profi/views/panel_modell.h"

#include "profi/worte.h"

namespace panel_modell {

Seite seite(const std::optional<std::string>& gespeichert) {
  return gespeichert && *gespeichert == "worte" ? Seite::worte : Seite::bild;
}

const char* wert(Seite seite) { return seite == Seite::worte ? "worte" : "bild"; }

std::optional<std::string> zusammenfassung(const Programmansicht& p, const Zahlform& zahlform) {
  if (p.qubits < 1) return std::nullopt;
  return ganzeZahlText(p.qubits) + " Qubits · " + zahlform.ganz(static_cast<long long>(p.gatter.size())) +
         " Gatter · " + zahlform.ganz(p.spalten) + " Schritte";
}

// The error is tested first, so it wins even over a form that has qubits; the page only matters
// once there is something to draw.
Inhalt inhalt(const Programmansicht& p, Seite seite, long long schuesse, const Zahlform& zahlform) {
  Inhalt i;
  if (p.fehler) {
    i.art = Inhalt::Art::fehler;
    i.text = "Noch nicht lesbar: " + *p.fehler;
  } else if (p.qubits != 0) {
    if (seite == Seite::worte) {
      i.art = Inhalt::Art::worte;
      i.zeilen = ProgrammLeser::inWorten(p, schuesse, 60, zahlform);
    } else {
      i.art = Inhalt::Art::bild;
    }
  } else {
    i.art = Inhalt::Art::leer;
    i.text = "Hier erscheint das Schaltbild, sobald das Programm lesbar ist.";
  }
  return i;
}

}  // namespace panel_modell
