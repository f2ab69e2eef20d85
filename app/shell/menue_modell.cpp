/*
 * Builds the menu bar as plain values and decides from a snapshot of the situation which actions
 * are enabled. Small helpers fill in the items, leiste arranges them into menus, and freigegeben
 * answers for one action at a time. The two halves meet only in the action names, which are
 * compared as text: an action renamed in leiste but not in freigegeben loses its rule and counts
 * as enabled. Nothing is stored between calls.
 */
#include "shell/menue_modell.h"

namespace menue {

namespace {

Punkt trenner() { return {}; }

// Braces fill Punkt by position, and its first three fields are all strings, so swapped arguments
// would compile unnoticed. The last value sets steuerung.
Punkt eigen(std::string titel, std::string aktion, std::string taste = "") {
  return {std::move(titel), std::move(aktion), std::move(taste), true};
}

Punkt weiter(std::string titel, std::string aktion, std::string taste = "") {
  return {std::move(titel), std::move(aktion), std::move(taste), false};
}

}  // namespace

std::vector<Menue> leiste(bool store) {
  Menue programm{"", {}};
  auto& a = programm.punkte;
  a.push_back(eigen("Über Phasenhof", "ueber"));
  if (!store) a.push_back(eigen("Nach neuer Fassung sehen …", "neueFassung"));
  a.push_back(trenner());
  a.push_back(eigen("Datenschutz …", "datenschutzZeigen"));
  a.push_back(eigen("Gespeicherte Angaben löschen …", "loeschen"));
  a.push_back(trenner());
  a.push_back(weiter("Phasenhof ausblenden", "ausblenden", "<Control>h"));
  a.push_back(weiter("Andere ausblenden", "andereAusblenden", "<Control><Alt>h"));
  a.push_back(weiter("Alle einblenden", "alleEinblenden"));
  a.push_back(trenner());
  a.push_back(weiter("Phasenhof beenden", "beenden", "<Control>q"));

  Menue bearbeiten{"Bearbeiten",
                   {weiter("Widerrufen", "widerrufen", "<Control>z"),
                    weiter("Wiederholen", "wiederholen", "<Control><Shift>z"), trenner(),
                    weiter("Ausschneiden", "ausschneiden", "<Control>x"),
                    weiter("Kopieren", "kopieren", "<Control>c"), weiter("Einsetzen", "einsetzen", "<Control>v"),
                    weiter("Alles auswählen", "allesAuswaehlen", "<Control>a"), trenner(),
                    weiter("Suchen …", "suchen", "<Control>f"),
                    weiter("Weitersuchen", "weitersuchen", "<Control>g")}};

  // The list ends in a separator that sets off the setup items appended below; in the store
  // edition nothing follows it.
  Menue profi{"Profi",
              {eigen("Profi-Fenster öffnen", "profiOeffnen", "<Control>2"), trenner(),
               eigen("Rechnen", "profiRechnen", "<Control>r"),
               eigen("Abbrechen", "profiAbbrechen", "<Control>period"), trenner(),
               eigen("Öffnen …", "profiDateiOeffnen", "<Control>o"), eigen("Sichern", "profiSichern", "<Control>s"),
               eigen("Sichern unter …", "profiSichernUnter", "<Control><Shift>s"), trenner(),
               eigen("Tempo-Messung …", "tempoOeffnen", "<Control><Alt>t"), trenner()}};
  if (!store) {
    profi.punkte.push_back(eigen("Kommandozeile einrichten …", "cliEinrichten"));
    profi.punkte.push_back(eigen("Python-Paket einrichten …", "pythonEinrichten"));
    profi.punkte.push_back(eigen("Lokaler Dienst", "dienstSchalten"));
  }

  // Neu laden shares its accelerator with Rechnen; the rules in freigegeben never enable both,
  // because each needs a different active window.
  Menue ansicht{"Ansicht",
                {eigen("Startseite", "start", "<Control><Shift>h"), eigen("Zurück", "zurueck", "<Control>bracketleft"),
                 eigen("Vor", "vor", "<Control>bracketright"), eigen("Neu laden", "neu", "<Control>r")}};

  Menue fenster{"Fenster",
                {weiter("Minimieren", "minimieren", "<Control>m"), weiter("Zoomen", "zoomen"),
                 weiter("Fenster schließen", "fensterSchliessen", "<Control>w"), trenner(),
                 eigen("Phasenhof", "hauptfensterZeigen", "<Control>1")}};

  return {programm, bearbeiten, profi, ansicht, fenster};
}

bool freigegeben(std::string_view aktion, const Lage& lage) {
  const bool haupt = lage.aktiv == Fensterart::haupt;
  const bool profi = lage.aktiv == Fensterart::profi;
  if (aktion == "start" || aktion == "neu") return haupt;
  if (aktion == "zurueck") return haupt && lage.zurueck;
  if (aktion == "vor") return haupt && lage.vor;
  // Exactly one of this pair is enabled while the Pro window is active, and neither in front of
  // another window.
  if (aktion == "profiRechnen") return profi && !lage.laeuft;
  if (aktion == "profiAbbrechen") return profi && lage.laeuft;
  if (aktion == "profiDateiOeffnen" || aktion == "profiSichern" || aktion == "profiSichernUnter") return profi;
  // The names passed on differ from strgR, so this recursion ends after one step. With the main
  // window active during a computation, profiRechnen is refused and neu accepted, which leaves the
  // shortcut enabled.
  if (aktion == strgR) return freigegeben("profiRechnen", lage) || freigegeben("neu", lage);
  // No meaning on this desktop: other applications are not ours to hide or show.
  if (aktion == "andereAusblenden" || aktion == "alleEinblenden") return false;
  return true;
}

std::string dienstTitel(bool laeuft, int port) {
  if (!laeuft) return "Lokaler Dienst";
  return "Lokaler Dienst (127.0.0.1:" + std::to_string(port) + ")";
}

}  // namespace menue
