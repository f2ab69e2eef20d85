#include "shell/profi_fenster.h"

#include <giomm/application.h>
#include <giomm/file.h>
#include <gtkmm/application.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>

#include "shell/fenstergroesse.h"
#include "tempo/fenster/vorlesen.h"

#include "profi/views/profi_ansicht.h"

using ProfiWurzel = ProfiAnsicht;

namespace {

constexpr const char* kName = "PhasenhofProfiFenster";
constexpr const char* kTitel = "Phasenhof Profi";

// Made once, never destroyed: a window destroyed at the process's end would outlive GTK.
Gtk::Window* einziges = nullptr;

Glib::RefPtr<Gtk::Application> anwendung() {
  return std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
}

void machen() {
  auto* f = new Gtk::Window();
  f->set_title(kTitel);
  f->set_default_size(1320, 860);
  groesseMerken(*f, kName);
  f->set_hide_on_close(true);
  auto* wurzel = Gtk::make_managed<ProfiWurzel>();
  // The content's minimum size is the window's.
  wurzel->set_size_request(1100, 660);
  f->set_child(*wurzel);
  einziges = f;

  Profi& m = Profi::shared();
  m.setzeBlatt(&ProfiFenster::blatt);
  auto titelFolgen = [&m] { ProfiFenster::titelSetzen(m.datei(), m.titel()); };
  m.signal_titel_changed().connect(titelFolgen);
  m.signal_datei_changed().connect(titelFolgen);
  titelFolgen();
  // Closing writes the editor's working copy, so it does not wait for the application's end, and ends the
  // time to undo a deletion of runs (their files went when they were deleted).
  f->signal_hide().connect([] {
    Profi::shared().entwurfSichern();
    Profi::shared().endgueltig();
  });
}

}  // namespace

Gtk::Window* ProfiFenster::fenster() { return einziges; }

void ProfiFenster::zeigen(std::optional<std::string> programm, std::optional<std::string> titel) {
  if (programm) {
    Profi::shared().setzen(std::move(*programm), ProgrammFormat::eigen, titel.value_or("Aus der Spielwiese"),
                           std::nullopt);
  }
  if (!einziges) machen();
  // A hidden gtkmm window has left its application; shown again it counts again.
  if (auto a = anwendung(); a && !einziges->get_application()) a->add_window(*einziges);
  einziges->present();
}

bool ProfiFenster::istVorne() { return einziges && einziges->get_visible() && einziges->is_active(); }

void ProfiFenster::blatt(const Dateiwahl& wahl, std::function<void(const std::filesystem::path&)> gewaehlt) {
  const bool oeffnen = wahl.art == Dateiwahl::Art::oeffnen;
  Glib::RefPtr<Gtk::FileChooserNative> tafel = Gtk::FileChooserNative::create(
      oeffnen ? "Programm öffnen" : "Sichern", oeffnen ? Gtk::FileChooser::Action::OPEN : Gtk::FileChooser::Action::SAVE,
      oeffnen ? "Öffnen" : "Sichern", "Abbrechen");
  tafel->set_modal(true);
  if (einziges && einziges->get_visible()) tafel->set_transient_for(*einziges);
  if (oeffnen) {
    // First, and chosen: every program the window reads, OpenQASM and both plain-text formats at once.
    auto programme = Gtk::FileFilter::create();
    programme->set_name("Programme (.qasm, .txt, .qc)");
    for (const char* muster : {"*.qasm", "*.QASM", "*.txt", "*.TXT", "*.qc", "*.QC"}) programme->add_pattern(muster);
    programme->add_mime_type("text/plain");
    tafel->add_filter(programme);
    auto qasm = Gtk::FileFilter::create();
    qasm->set_name("OpenQASM");
    qasm->add_pattern("*.qasm");
    qasm->add_pattern("*.QASM");
    tafel->add_filter(qasm);
    auto text = Gtk::FileFilter::create();
    text->set_name("Text");
    text->add_mime_type("text/plain");
    tafel->add_filter(text);
    auto alle = Gtk::FileFilter::create();
    alle->set_name("Alle Dateien");
    alle->add_pattern("*");
    tafel->add_filter(alle);
    tafel->set_filter(programme);
  } else {
    tafel->set_current_name(wahl.vorschlag);
  }
  // The panel keeps itself alive until it answers.
  auto halt = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(tafel);
  tafel->signal_response().connect([halt, gewaehlt = std::move(gewaehlt)](int antwort) {
    Glib::RefPtr<Gtk::FileChooserNative> t = *halt;
    halt->reset();
    if (antwort != static_cast<int>(Gtk::ResponseType::ACCEPT)) return;
    Glib::RefPtr<Gio::File> datei = t->get_file();
    if (!datei) return;
    const std::string pfad = datei->get_path();
    if (!pfad.empty()) gewaehlt(pfad);
  });
  tafel->show();
  vorlesen::dateiwahlBenennen();
}

void ProfiFenster::titelSetzen(const std::optional<std::filesystem::path>& datei, const std::string& titel) {
  if (!einziges) return;
  std::string text = kTitel;
  if (datei) {
    text += " · " + datei->filename().string();
  } else if (!titel.empty()) {
    text += " · " + titel;
  }
  einziges->set_title(text);
}
