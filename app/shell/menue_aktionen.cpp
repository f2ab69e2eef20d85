// What the items of the menu bar do: the controller's actions, and the standard items that go to the
// focused widget or the active window.
#include <gtkmm/box.h>

#include "dienste/lokaler_dienst.h"
#include "kern/kern.h"
#include "plattform/draussen.h"
#include "plattform/marke.h"
#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"
#include "shell/datenschutz.h"
#include "shell/einrichten_alarme.h"
#include "shell/fenstergroesse.h"
#include "shell/herunterladen_dialog.h"
#include "shell/loeschen.h"
#include "shell/menue_dialog.h"
#include "shell/profi_fenster.h"
#include "shell/steuerung.h"
#include "shell/ueber.h"
#include "tempo/fenster/tempo_fenster.h"

namespace {

// An editing command for the focused widget of the active window: a web view gets WebKit's command, any
// other widget the GTK action of that name (text fields, text views and the editor have them).
void bearbeiten(Gtk::Application& anwendung, const char* gtkAktion, const char* webBefehl) {
  Gtk::Window* aktiv = anwendung.get_active_window();
  Gtk::Widget* fokus = aktiv ? aktiv->get_focus() : nullptr;
  if (!fokus) return;
  // The focus can lie on a widget inside the web view, so the parents are searched as well; the
  // first web view found on the way up takes the command.
  for (Gtk::Widget* w = fokus; w; w = w->get_parent()) {
    if (WEBKIT_IS_WEB_VIEW(w->gobj())) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(w->gobj()), webBefehl);
      return;
    }
  }
  gtk_widget_activate_action(fokus->gobj(), gtkAktion, nullptr);
}

// What did not open outside the application, said where the user is, as a missing file manager is: the
// benchmark window in its message row, any other window in an alert.
void nichtGeoeffnet(Gtk::Window* haupt, const std::string& titel, const std::string& text) {
  Gtk::Window* wo = menue::alarmFenster(haupt);
  // The test for null matters: with no window for the alert and no benchmark window, both sides
  // would be null and equal.
  if (wo && wo == TempoFenster::fenster()) {
    TempoFenster::melden(titel, text);
  } else {
    menue::alarm(wo, titel, text, {{"OK"}});
  }
}

}  // namespace

menue::Lage Steuerung::lage() {
  menue::Lage l;
  Gtk::Window* aktiv = anwendung_->get_active_window();
  // The comparisons below run only with an active window that is set, so a Pro or benchmark window
  // that does not exist, and is null, cannot match by accident.
  if (!aktiv || !aktiv->get_visible()) {
    l.aktiv = menue::Fensterart::keins;
  } else if (aktiv == fenster_.get()) {
    l.aktiv = menue::Fensterart::haupt;
  } else if (aktiv == ProfiFenster::fenster()) {
    l.aktiv = menue::Fensterart::profi;
  } else if (aktiv == TempoFenster::fenster()) {
    l.aktiv = menue::Fensterart::tempo;
  } else {
    l.aktiv = menue::Fensterart::anderes;
  }
  // The Pro model exists once its window does; it is not made just to ask.
  l.laeuft = ProfiFenster::fenster() && Profi::shared().laeuft();
  l.zurueck = web_ && webkit_web_view_can_go_back(web_);
  l.vor = web_ && webkit_web_view_can_go_forward(web_);
  return l;
}

void Steuerung::hauptfensterZeigen() {
  if (!fenster_) return;
  // A gtkmm window leaves its application when hidden; back in, it counts again for quitting.
  if (!fenster_->get_application()) anwendung_->add_window(*fenster_);
  fenster_->present();
}

void Steuerung::profiZeigen(const std::optional<std::string>& programm, const std::optional<std::string>& titel) {
  // The connection is made once, at the first opening; a second one would apply the rules twice
  // for each change.
  if (!profiLaeuft_.connected()) {
    // "Rechnen" and "Abbrechen" follow the model's running state.
    profiLaeuft_ = Profi::shared().signal_laeuft_changed().connect([this] {
      if (menue_) menue_->anwenden();
    });
  }
  // Program and title go together: if one is missing, the other is dropped and the window is shown
  // without a program.
  if (programm && titel) {
    ProfiFenster::zeigen(programm, titel);
  } else {
    ProfiFenster::zeigen();
  }
}

// Puts the search bar above the web view and makes the box of both the window's content, so web_
// and fenster_ must exist before. The field drives WebKit's find controller: typing starts a
// search, Enter and the next and previous signals move through the matches, and closing the bar
// ends it.
void Steuerung::suchleisteBauen() {
  auto* inhalt = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  suchleiste_ = Gtk::make_managed<Gtk::SearchBar>();
  suchfeld_ = Gtk::make_managed<Gtk::SearchEntry>();
  suchfeld_->set_size_request(360, -1);
  suchleiste_->set_child(*suchfeld_);
  suchleiste_->connect_entry(*suchfeld_);
  suchleiste_->set_show_close_button(true);
  // The bar's close button shows only its symbol: named for screen readers.
  ansicht_stil::knoepfeBeschriften(*suchleiste_);
  inhalt->append(*suchleiste_);
  gtk_widget_set_vexpand(GTK_WIDGET(web_), TRUE);
  gtk_box_append(inhalt->gobj(), GTK_WIDGET(web_));
  fenster_->set_child(*inhalt);

  auto finder = [this] { return webkit_web_view_get_find_controller(web_); };
  suchfeld_->signal_search_changed().connect([this, finder] {
    std::string text = suchfeld_->get_text();
    // An empty field has nothing to look for; finishing also takes the marks of the last search
    // off the page.
    if (text.empty()) {
      webkit_find_controller_search_finish(finder());
      return;
    }
    // G_MAXUINT sets no practical limit on the number of matches, and wrapping goes on at the top
    // after the last one.
    webkit_find_controller_search(finder(), text.c_str(),
                                  WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
  });
  suchfeld_->signal_activate().connect([finder] { webkit_find_controller_search_next(finder()); });
  suchfeld_->signal_next_match().connect([finder] { webkit_find_controller_search_next(finder()); });
  suchfeld_->signal_previous_match().connect([finder] { webkit_find_controller_search_previous(finder()); });
  suchleiste_->property_search_mode_enabled().signal_changed().connect([this, finder] {
    if (!suchleiste_->get_search_mode()) webkit_find_controller_search_finish(finder());
  });
}

void Steuerung::suchen() {
  // The search works on the page of the main window, so it does nothing while another window is
  // active.
  if (anwendung_->get_active_window() != fenster_.get()) return;
  suchleiste_->set_search_mode(true);
  suchfeld_->grab_focus();
}

void Steuerung::weitersuchen() {
  if (anwendung_->get_active_window() != fenster_.get()) return;
  // There is nothing to repeat yet with the bar closed, or open with an empty field, so the bar is
  // opened and the field gets the focus instead.
  if (!suchleiste_->get_search_mode() || suchfeld_->get_text().empty()) {
    suchen();
    return;
  }
  webkit_find_controller_search_next(webkit_web_view_get_find_controller(web_));
}

// Gives the menu bar its function for each action name. A name must match the one in the menu
// table exactly, as MenueLeiste finds the function by it, and a name without a match is silently
// without effect. Many of the functions hold this object or the application without owning them,
// so both must outlive the bar's actions.
MenueLeiste::Handlungen Steuerung::handlungen() {
  Gtk::Application& app = *anwendung_.get();
  auto aktiv = [&app](const std::function<void(Gtk::Window&)>& tun) {
    if (Gtk::Window* w = app.get_active_window()) tun(*w);
  };
  return {
      {"ueber", [this] { ueber::zeigen(menue::alarmFenster(fenster_.get())); }},
      {"neueFassung",
       [this] {
         const std::string adresse = std::string(marke::seitenAdresse) + "/mac";
         // A result that tests true leads to the message that the browser did not open; its text
         // gives the address for the user to open by hand.
         if (plattform::draussenOeffnen(adresse))
           nichtGeoeffnet(fenster_.get(), "Der Browser ließ sich nicht öffnen.",
                          "Die neue Fassung findest du unter " + adresse + ".");
       }},
      {"datenschutzZeigen",
       [this] {
         hauptfensterZeigen();
         Datenschutz::zeigen(*fenster_);
       }},
      {"loeschen", [this] { loeschen::fragen(menue::alarmFenster(fenster_.get()), web_); }},
      {"ausblenden",
       [&app] {
         for (Gtk::Window* w : app.get_windows()) w->minimize();
       }},
      {"beenden", [this] { beendenAufWunsch(); }},
      {"widerrufen", [&app] { bearbeiten(app, "text.undo", WEBKIT_EDITING_COMMAND_UNDO); }},
      {"wiederholen", [&app] { bearbeiten(app, "text.redo", WEBKIT_EDITING_COMMAND_REDO); }},
      {"ausschneiden", [&app] { bearbeiten(app, "clipboard.cut", WEBKIT_EDITING_COMMAND_CUT); }},
      {"kopieren", [&app] { bearbeiten(app, "clipboard.copy", WEBKIT_EDITING_COMMAND_COPY); }},
      {"einsetzen", [&app] { bearbeiten(app, "clipboard.paste", WEBKIT_EDITING_COMMAND_PASTE); }},
      {"allesAuswaehlen", [&app] { bearbeiten(app, "selection.select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
      {"suchen", [this] { suchen(); }},
      {"weitersuchen", [this] { weitersuchen(); }},
      {"profiOeffnen", [this] { profiZeigen(std::nullopt, std::nullopt); }},
      {"profiRechnen", [] { Profi::shared().rechnen(); }},
      {"profiAbbrechen", [] { Profi::shared().abbrechen(); }},
      {"profiDateiOeffnen", [] { Profi::shared().oeffnen(); }},
      {"profiSichern", [] { Profi::shared().programmSichern(false); }},
      {"profiSichernUnter", [] { Profi::shared().programmSichern(true); }},
      {"tempoOeffnen",
       [] {
         // The helpers are set before the window is shown, and again at each opening. They hand
         // the benchmark window functions of the shell, such as showing a file in the file manager
         // and raising an alert.
         TempoFenster::setzeHelfer(
             {groesseMerken, [](const std::filesystem::path& datei,
                                std::function<void(const std::string&, const std::string&)> melden) {
                // The inner function builds the message for a missing file manager. It holds
                // copies of the path and of melden, so it can still run after this call has
                // returned.
                herunterladen::imDateimanagerZeigen(datei, [datei, melden] {
                  const auto [titel, text] = herunterladen::keinDateimanager(datei);
                  melden(titel, text);
                });
              },
              [](Gtk::Window& ueber, const std::string& titel, const std::string& text) {
                menue::alarm(&ueber, titel, text, {{"OK"}});
              }});
         TempoFenster::zeigen();
       }},
      {"cliEinrichten",
       [this] {
         // Where Fassung::store is true the action does nothing, even if something activates it;
         // the two actions below do the same.
         if (!Fassung::store) einrichten_alarme::kommandozeile(fenster_.get());
       }},
      {"pythonEinrichten",
       [this] {
         if (!Fassung::store) einrichten_alarme::pythonPaket(fenster_.get());
       }},
      {"dienstSchalten",
       [this] {
         if (!Fassung::store) dienstUmschalten();
       }},
      {"start", [this] { webkit_web_view_load_uri(web_, startseite); }},
      {"zurueck", [this] { webkit_web_view_go_back(web_); }},
      {"vor", [this] { webkit_web_view_go_forward(web_); }},
      {"neu", [this] { webkit_web_view_reload(web_); }},
      {"minimieren", [aktiv] { aktiv([](Gtk::Window& w) { w.minimize(); }); }},
      {"zoomen", [aktiv] { aktiv([](Gtk::Window& w) { w.is_maximized() ? w.unmaximize() : w.maximize(); }); }},
      {"fensterSchliessen", [aktiv] { aktiv([](Gtk::Window& w) { w.close(); }); }},
      {"hauptfensterZeigen", [this] { hauptfensterZeigen(); }},
  };
}

void Steuerung::dienstUmschalten() {
  // Reads the state afresh at each call, so the same function serves after a stop and after a
  // start.
  auto zeigen = [this] {
    LokalerDienst& dienst = LokalerDienst::shared();
    if (menue_) menue_->dienstZeigen(dienst.laeuft(), dienst.port());
  };
  LokalerDienst& dienst = LokalerDienst::shared();
  if (dienst.laeuft()) {
    dienst.anhalten();
    zeigen();
    einrichten_alarme::melden(fenster_.get(), {"Lokaler Dienst aus", "Der Dienst nimmt keine Anfragen mehr an.", {}});
    return;
  }
  // The start reports its result to this function. The item is brought up to date before the error
  // is looked at, so it is right after a failed start too.
  dienst.starten([this, zeigen](std::optional<std::string> fehler) {
    zeigen();
    if (fehler) {
      einrichten_alarme::melden(fenster_.get(), {"Lokaler Dienst", *fehler, {}});
      return;
    }
    // The port is read here, after a start without error, because the address must name the one
    // the service got.
    std::string adresse = "http://127.0.0.1:" + std::to_string(LokalerDienst::shared().port());
    // In the curl example the doubled backslash leaves a backslash and an n in the shell command,
    // which the JSON reader turns into a line break: QUBITS 2, H 0 and CX 0 1 arrive as three
    // lines.
    einrichten_alarme::melden(
        fenster_.get(),
        {"Lokaler Dienst an",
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
         "curl -s " + adresse + "/v1/info"});
  });
}
