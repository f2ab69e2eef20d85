/*
 * Owns the single benchmark window and connects the model to the desktop. The first zeigen creates
 * the window and its view and hands the model the choosers, the folder display and the alert as
 * functions; later calls bring the same window back. Closing only hides it, so the view and the
 * pointer to it stay usable. What the application provides comes in through helfer, whose
 * functions may be unset and are tested before use; setzeHelfer has to run before the first
 * zeigen, or groesseMerken is not called for the window.
 */
#include "tempo/fenster/tempo_fenster.h"

#include <memory>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <glibmm/main.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/stylecontext.h>

#include "kern/kern.h"
#include "plattform/python_kandidaten.h"
#include "tempo/fenster/tempo_ansicht.h"
#include "tempo/fenster/vorlesen.h"
#include "tempo/tempo.h"
#include "tempo/tempo_texte.h"

namespace {

std::unique_ptr<Gtk::ApplicationWindow> einziges;
// Not an owner: the view is managed by the window and lives as long as einziges does. Null until
// the first zeigen.
TempoAnsicht* ansichtZeiger = nullptr;
TempoFenster::Helfer helfer;

// Each rule starts at the class tempo, which the view sets on itself, so the provider, though
// added for the whole display, leaves other windows alone.
constexpr const char* kStil = R"(
.tempo .titel2 { font-size: 20px; font-weight: bold; }
.tempo .titel3 { font-size: 16px; font-weight: bold; }
.tempo .fett { font-weight: bold; }
.tempo .gross { font-size: 15px; }
.tempo .klein { font-size: 11px; }
.tempo .zweitrangig { opacity: 0.7; }
.tempo .drittrangig { opacity: 0.45; }
.tempo .monospace { font-family: monospace; }
.tempo .numeric { font-feature-settings: "tnum"; }
.tempo .kachel { border: 1px solid alpha(currentColor, 0.18); border-radius: 12px; padding: 12px; }
.tempo .rennen { background: alpha(currentColor, 0.06); border-radius: 12px; padding: 12px; }
)";

void stilEinmal() {
  // The provider is added to the display, not to a window, so once per process is enough; a second
  // call would stack the same rules.
  static bool fertig = false;
  if (fertig) return;
  fertig = true;
  auto stil = Gtk::CssProvider::create();
  stil->load_from_data(kStil);
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), stil, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// GTK 4.8's chooser takes folders or files, not both: it opens files ("Öffnen") and has a third button,
// "Ordner nehmen", that takes the selected folder when that is an environment, else the folder it shows (as
// the Python package's chooser does).
void pythonWaehler(std::function<void(const std::filesystem::path&)> gewaehlt) {
  // GTK's own response numbers are negative, so a positive one cannot collide with them.
  constexpr int kOrdnerNehmen = 2;
  auto* dialog = new Gtk::FileChooserDialog(*einziges, "Wähle eine Python-Umgebung (Ordner) oder das Programm „python“ darin.",
                                            Gtk::FileChooser::Action::OPEN, true);
  dialog->set_modal(true);
  dialog->set_default_size(820, 520);
  dialog->set_current_folder(Gio::File::create_for_path(g_get_home_dir()));
  dialog->add_button("Abbrechen", Gtk::ResponseType::CANCEL);
  dialog->add_button("Ordner nehmen", kOrdnerNehmen);
  dialog->add_button("Öffnen", Gtk::ResponseType::ACCEPT);
  dialog->set_default_response(Gtk::ResponseType::ACCEPT);
  dialog->signal_response().connect([dialog, gewaehlt](int antwort) {
    // The choice is read while the dialog still exists. pfad stays empty on cancel, on closing, or
    // on opening with nothing selected, and then the callback is not run.
    Glib::RefPtr<Gio::File> datei = dialog->get_file();
    std::filesystem::path pfad;
    if (antwort == kOrdnerNehmen) {
      const Glib::RefPtr<Gio::File> gezeigt = dialog->get_current_folder();
      pfad = plattform::gewaehlterOrdner(datei ? std::optional<std::filesystem::path>(datei->get_path()) : std::nullopt,
                                         gezeigt ? std::filesystem::path(gezeigt->get_path()) : std::filesystem::path());
    } else if (antwort == Gtk::ResponseType::ACCEPT && datei) {
      pfad = datei->get_path();
    }
    dialog->hide();
    // The dialog was made with plain new and has to be deleted here, but not inside its own
    // response signal, so that waits for the idle callback.
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
    if (!pfad.empty()) gewaehlt(pfad);
  });
  dialog->present();
  vorlesen::knoepfeBenennen(GTK_WIDGET(dialog->gobj()));
}

void ordnerWaehler(std::function<void(const std::filesystem::path&)> gewaehlt) {
  auto waehler = Gtk::FileChooserNative::create("Wähle den Ordner für den Bericht (HTML zum Lesen, JSON zur Auswertung).",
                                                *einziges, Gtk::FileChooser::Action::SELECT_FOLDER, "Hier sichern",
                                                "Abbrechen");
  waehler->set_modal(true);
  waehler->set_create_folders(true);
  // The handler holds a reference to the chooser; without it the object would be gone as soon as
  // this function returns, before an answer comes.
  waehler->signal_response().connect([waehler, gewaehlt](int antwort) {
    auto datei = waehler->get_file();
    if (antwort == Gtk::ResponseType::ACCEPT && datei) gewaehlt(datei->get_path());
  });
  waehler->show();
  vorlesen::dateiwahlBenennen();
}

}  // namespace

void TempoFenster::setzeHelfer(Helfer h) { helfer = std::move(h); }

Gtk::Window* TempoFenster::fenster() { return einziges.get(); }
TempoAnsicht* TempoFenster::ansicht() { return ansichtZeiger; }

void TempoFenster::imDateimanagerZeigen(const std::vector<std::filesystem::path>& dateien) {
  // Only the first file is passed on, so the list must not be empty. Errors come back through
  // melden.
  if (dateien.empty() || !helfer.imDateimanagerZeigen) return;
  helfer.imDateimanagerZeigen(dateien.front(), melden);
}

void TempoFenster::melden(const std::string& titel, const std::string& text) {
  // The text goes into the model, whose signal updates the message row; title and text become two
  // lines of one message.
  Tempo::shared().setzeMeldung(titel + "\n" + text);
}

void TempoFenster::zeigen() {
  if (!einziges) {
    stilEinmal();
    Tempo& t = Tempo::shared();
    einziges = std::make_unique<Gtk::ApplicationWindow>();
    einziges->set_title(tempo_texte::kFensterTitel);
    einziges->set_default_size(980, 760);
    // Closing keeps the window and all its state; a later zeigen skips the set-up and presents it
    // again.
    einziges->set_hide_on_close(true);
    auto* ansicht = Gtk::make_managed<TempoAnsicht>(t);
    ansicht->set_size_request(760, 560);
    ansichtZeiger = ansicht;
    einziges->set_child(*ansicht);
    if (helfer.groesseMerken) helfer.groesseMerken(*einziges, "PhasenhofTempo");
    t.setzeWaehler(pythonWaehler);
    t.setzeOrdnerWaehler(ordnerWaehler);
    t.setzeZeiger([](const std::vector<std::filesystem::path>& d) { imDateimanagerZeigen(d); });
    // A report that could not be saved is told in an alert over the window (else in its message row).
    t.setzeAlarm([](const std::string& titel, const std::string& text) {
      // The alert needs both the helper and a window to stand over; otherwise the text goes to the
      // message row.
      if (helfer.alarm && einziges) {
        helfer.alarm(*einziges, titel, text);
      } else {
        melden(titel, text);
      }
    });
    // Searches once, when the window is first made, and not if the model already knows competitors
    // or in the store edition, which does not list them.
    if (t.gefunden().empty() && !Fassung::store) t.suchen();
  }
  // A hidden window has left its application; back in, it carries the menu bar and counts for quitting.
  auto anwendung = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
  // A new window has no application either, so this adds it on the first call too; one still shown
  // keeps its application and is not added twice.
  if (anwendung && !einziges->get_application()) anwendung->add_window(*einziges);
  einziges->present();
}
