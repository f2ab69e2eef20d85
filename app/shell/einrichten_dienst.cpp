// The local-service switch and the one alert of the setup actions.
#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

#include "dienste/lokaler_dienst.h"
#include "plattform/marke.h"
#include "shell/einrichten.h"
#include "shell/menue_dialog.h"
#include "shell/steuerung.h"

// The strong definition, which the linker takes over the weak one with the same signature. A
// button's place in the list is the number the callback gets: 0 is "Fertig", 1 is "Befehl
// kopieren".
void Einrichten::melden(const std::string& titel, const std::string& text, const std::optional<std::string>& kopieren) {
  std::vector<menue::Knopf> knoepfe = {{"Fertig"}};
  if (kopieren) knoepfe.push_back({"Befehl kopieren"});
  Steuerung* steuerung = Steuerung::aktuelle();
  Gtk::Window* ueber = menue::alarmFenster(steuerung ? steuerung->fenster() : nullptr);
  // Captures the copy text by value, as the answer can come after the caller's argument is gone.
  menue::alarm(ueber, titel, text, knoepfe, [kopieren](int knopf) {
    if (knopf != 1 || !kopieren) return;
    if (auto anzeige = Gdk::Display::get_default()) anzeige->get_clipboard()->set_text(*kopieren);
  });
}

void Einrichten::dienstUmschalten() {
  // Reads the service's state afresh on each call, so the menu shows what really holds after a
  // stop, a start or a failed start. It captures nothing and can be copied into the start
  // callback; without a controller or menu it does nothing.
  auto zeigen = [] {
    Steuerung* s = Steuerung::aktuelle();
    LokalerDienst& dienst = LokalerDienst::shared();
    if (s && s->menue()) s->menue()->dienstZeigen(dienst.laeuft(), dienst.port());
  };
  LokalerDienst& dienst = LokalerDienst::shared();
  if (dienst.laeuft()) {
    dienst.anhalten();
    zeigen();
    melden("Lokaler Dienst aus", "Der Dienst nimmt keine Anfragen mehr an.");
    return;
  }
  // An empty `fehler` means the service started. The menu is updated before either alert, also on
  // failure.
  dienst.starten([zeigen](std::optional<std::string> fehler) {
    zeigen();
    if (fehler) {
      melden("Lokaler Dienst", *fehler);
      return;
    }
    // The port is asked for here, after the successful start, so the address and the examples name
    // the one in use.
    std::string adresse = "http://127.0.0.1:" + std::to_string(LokalerDienst::shared().port());
    // The last argument is the command for the clipboard, so this alert has the second button,
    // which the stop and error alerts go without.
    melden("Lokaler Dienst an",
           "Nur auf diesem Rechner erreichbar unter " + adresse +
               ". Wege:\n\nGET  /v1/info\nPOST /v1/run   {\"program\": \"…\", \"shots\": 2048}\n"
               "POST /v1/expectation   {\"program\": \"…\", \"pauli\": \"Z0 Z1\"}\n\n"
               "Ein Programm ist OpenQASM oder das Format des Profi-Fensters: „QUBITS n“ und eine Anweisung je "
               "Zeile, ohne die Kopfzeile PHASENHOF_CORE_V1 der Bibliothek. Zum Beispiel:\n\n"
               "curl -s -d '{\"program\": \"QUBITS 2\\nH 0\\nCX 0 1\\n\"}' " + adresse + "/v1/run\n\n"
               "Dazu /api/… wie auf " +
               std::string(marke::seitenHost) +
               ". Anfragen aus Webseiten im Browser weist der Dienst ab. Er läuft, bis du ihn ausschaltest oder die "
               "App beendest.",
           "curl -s " + adresse + "/v1/info");
  });
}
