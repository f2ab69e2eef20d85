// profi-fenster-wirt: hosts the Pro window as the application controller would, for the window test and for
// looking at the window. Not installed.
//   profi-fenster-wirt [PROGRAMM [TITEL]]
// Makes the GTK application and calls ProfiFenster::zeigen with the program (default "H 0\nCX 0 1") and the
// title (default none). The application stays up when the window is closed. Lines on standard input:
//   zeigen      ProfiFenster::zeigen without a program
//   schliessen  closes the window as its close button does
//   oeffnen     the model's open panel
//   sichern     the model's "save as" panel
//   rechnen     computes the editor program as a new run (the selected one when it is done)
//   loeschen    deletes the selected run as the history list's Delete key does, with ten minutes to undo
//               (longer than a test on a busy machine needs to end the host within them)
//   rueckgaengig  undoes that deletion as the note's "Rückgängig" does
//   zustand     one line of JSON on standard output: window made, visible, in front (istVorne), its title,
//               its address (the same window has the same), the editor text, the model's file, the runs
//               listed, those deleted that can still be undone and the message under the toolbar
//   ende        quits
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include <glib-unix.h>
#include <gtkmm/application.h>
#include <nlohmann/json.hpp>

#include "kern/kern.h"
#include "profi/profi.h"
#include "shell/anzeige_verloren.h"
#include "shell/profi_fenster.h"

namespace {

Glib::RefPtr<Gtk::Application> anwendung;

void befehl(const std::string& zeile) {
  if (zeile == "zeigen") {
    ProfiFenster::zeigen();
  } else if (zeile == "schliessen") {
    if (Gtk::Window* f = ProfiFenster::fenster()) f->close();
  } else if (zeile == "oeffnen") {
    Profi::shared().oeffnen();
  } else if (zeile == "sichern") {
    Profi::shared().programmSichern(true);
  } else if (zeile == "rechnen") {
    Profi::shared().rechnen();
  } else if (zeile == "loeschen") {
    Profi& m = Profi::shared();
    m.setzeWiderrufFrist(600);
    if (const auto& auswahl = m.auswahl()) m.vormerken({*auswahl});
  } else if (zeile == "rueckgaengig") {
    Profi::shared().rueckgaengig();
  } else if (zeile == "zustand") {
    Gtk::Window* f = ProfiFenster::fenster();
    std::ostringstream adresse;
    adresse << static_cast<const void*>(f);
    const Profi& m = Profi::shared();
    nlohmann::json o = {{"gemacht", f != nullptr},
                        {"sichtbar", f && f->get_visible()},
                        {"vorne", ProfiFenster::istVorne()},
                        {"titel", f ? f->get_title().raw() : ""},
                        {"fenster", adresse.str()},
                        {"text", m.text()},
                        {"datei", m.datei() ? m.datei()->string() : ""},
                        {"laeufe", m.verlauf().size()},
                        {"vorgemerkt", m.vorgemerkt().size()},
                        {"meldung", m.meldung().value_or("")}};
    std::cout << o.dump() << std::endl;
  } else if (zeile == "ende") {
    anwendung->quit();
  } else if (!zeile.empty()) {
    std::cerr << "profi-fenster-wirt: unbekannter Befehl " << zeile << "\n";
  }
}

gboolean eingabe(GIOChannel* kanal, GIOCondition, gpointer) {
  gchar* zeile = nullptr;
  gsize laenge = 0;
  GIOStatus s = g_io_channel_read_line(kanal, &zeile, &laenge, nullptr, nullptr);
  if (s == G_IO_STATUS_EOF || s == G_IO_STATUS_ERROR) {
    g_free(zeile);
    anwendung->quit();
    return G_SOURCE_REMOVE;
  }
  std::string text = zeile ? std::string(zeile, laenge) : "";
  g_free(zeile);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  befehl(text);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // As the application does, before GTK starts its threads.
  Kern::treiberLaden();
  const std::string programm = argc > 1 ? argv[1] : "H 0\nCX 0 1";
  const std::optional<std::string> titel = argc > 2 ? std::optional<std::string>(argv[2]) : std::nullopt;
  anwendung = Gtk::Application::create("example.phasenhof.ProfiFensterWirt", Gio::Application::Flags::NON_UNIQUE);
  // As the controller does: a lost display ends the host as its other ends do.
  anwendung->signal_startup().connect([] { anzeige_verloren::verbinden(); });
  anwendung->signal_activate().connect([&] {
    anwendung->hold();
    ProfiFenster::zeigen(programm, titel);
    GIOChannel* kanal = g_io_channel_unix_new(0);
    g_io_add_watch(kanal, GIOCondition(G_IO_IN | G_IO_HUP), eingabe, nullptr);
    g_io_channel_unref(kanal);
  });
  // As the controller does: the working copy is written when the application ends.
  anwendung->signal_shutdown().connect([] { Profi::shared().entwurfSichern(); });
  const int status = anwendung->run(1, argv);
  anwendung.reset();
  return status;
}
