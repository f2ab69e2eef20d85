// The chooser of the Python environment and the file chooser behind "Andere Umgebung wählen …". GTK's file
// chooser opens either files or folders; this one opens files ("Öffnen") and has a third button, "Ordner
// nehmen", that takes the selected folder when that is a Python environment, else the folder it shows.
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>

#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"
#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "plattform/python_kandidaten.h"
#include "profi/views/ansicht_stil.h"
#include "shell/einrichten_alarme.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEinrichten = 1;
constexpr int kAbbrechen = 0;
constexpr int kOrdnerNehmen = 2;

Gtk::Window* aktivesFenster() {
  auto anwendung = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
  if (!anwendung) return nullptr;
  if (Gtk::Window* aktiv = anwendung->get_active_window(); aktiv && aktiv->get_visible()) return aktiv;
  for (Gtk::Window* w : anwendung->get_windows()) {
    if (w->get_visible()) return w;
  }
  return nullptr;
}

// A dialog is deleted once its response signal is over.
void spaeterLoeschen(Gtk::Window* dialog) {
  dialog->hide();
  Glib::signal_idle().connect_once([dialog] { delete dialog; });
}

void installierenImHintergrund(Gtk::Window* haupt, const std::string& python, const fs::path& rad) {
  plattform::imHintergrund([haupt, python, rad] {
    const Einrichten::Meldung m = Einrichten::installieren(python, rad);
    plattform::aufHauptschleife([haupt, m] { einrichten_alarme::melden(haupt, m); });
  });
}

// The interpreter of what the file chooser gave: a folder's bin/python3 or bin/python, a file as it is.
void gewaehltInstallieren(Gtk::Window* haupt, const fs::path& gewaehlt, const fs::path& rad) {
  std::error_code fehler;
  if (fs::is_directory(gewaehlt, fehler)) {
    const auto python = Einrichten::pythonImOrdner(gewaehlt);
    if (!python) {
      einrichten_alarme::melden(haupt, einrichten_texte::keinPythonImOrdner());
      return;
    }
    installierenImHintergrund(haupt, *python, rad);
    return;
  }
  installierenImHintergrund(haupt, gewaehlt.string(), rad);
}

// One file chooser for the process, made on first use and hidden between uses (it keeps the folder the
// user went to last).
void umgebungWaehlen(Gtk::Window* haupt, const fs::path& rad) {
  static Gtk::FileChooserDialog* dialog = nullptr;
  static fs::path aktuellesRad;
  static Gtk::Window* aktuellesHaupt = nullptr;
  aktuellesRad = rad;
  aktuellesHaupt = haupt;
  if (!dialog) {
    dialog = new Gtk::FileChooserDialog(einrichten_texte::auswahlHinweis, Gtk::FileChooser::Action::OPEN, true);
    dialog->set_modal(true);
    dialog->set_hide_on_close(true);
    dialog->set_select_multiple(false);
    dialog->set_default_size(820, 520);
    dialog->set_current_folder(Gio::File::create_for_path(g_get_home_dir()));
    dialog->add_button(einrichten_texte::knopfAbbrechen, Gtk::ResponseType::CANCEL);
    dialog->add_button("Ordner nehmen", kOrdnerNehmen);
    dialog->add_button("Öffnen", Gtk::ResponseType::ACCEPT);
    dialog->set_default_response(Gtk::ResponseType::ACCEPT);
    // The title bar's buttons exist once the dialog is shown: named for screen readers then.
    dialog->signal_map().connect([] {
      Glib::signal_idle().connect_once([] { ansicht_stil::knoepfeBeschriften(*dialog); });
    });
    dialog->signal_response().connect([](int antwort) {
      fs::path gewaehlt;
      Glib::RefPtr<Gio::File> datei = dialog->get_file();
      if (antwort == kOrdnerNehmen) {
        const Glib::RefPtr<Gio::File> gezeigt = dialog->get_current_folder();
        gewaehlt = plattform::gewaehlterOrdner(datei ? std::optional<fs::path>(datei->get_path()) : std::nullopt,
                                               gezeigt ? fs::path(gezeigt->get_path()) : fs::path());
      } else if (antwort == Gtk::ResponseType::ACCEPT && datei) {
        gewaehlt = datei->get_path();
      }
      dialog->hide();
      if (!gewaehlt.empty()) gewaehltInstallieren(aktuellesHaupt, gewaehlt, aktuellesRad);
    });
  }
  dialog->unset_transient_for();
  if (Gtk::Window* eltern = aktivesFenster()) dialog->set_transient_for(*eltern);
  dialog->present();
}

// Labels of the closed list: wrapped within the list's width, so the list keeps its width and still shows the
// whole entry (a long path and what it says of the interpreter); the open list shows each on one line.
Glib::RefPtr<Gtk::SignalListItemFactory> zeilen(bool umbrechen) {
  auto fabrik = Gtk::SignalListItemFactory::create();
  fabrik->signal_setup().connect([umbrechen](const Glib::RefPtr<Gtk::ListItem>& zeile) {
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_xalign(0);
    if (umbrechen) {
      text->set_wrap(true);
      text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
      text->set_max_width_chars(40);
    }
    zeile->set_child(*text);
  });
  fabrik->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& zeile) {
    auto text = std::dynamic_pointer_cast<Gtk::StringObject>(zeile->get_item());
    if (auto* label = dynamic_cast<Gtk::Label*>(zeile->get_child()); label && text) label->set_text(text->get_string());
  });
  return fabrik;
}

}  // namespace

void einrichten_alarme::pythonPaketWaehlen(Gtk::Window* haupt, std::vector<Einrichten::PythonInfo> liste) {
  const auto datei = Einrichten::rad(Einrichten::Orte::diese());
  if (!datei) return;
  auto* dialog = new Gtk::MessageDialog(einrichten_texte::waehlerTitel, false, Gtk::MessageType::QUESTION,
                                        Gtk::ButtonsType::NONE, true);
  if (Gtk::Window* eltern = aktivesFenster()) dialog->set_transient_for(*eltern);
  dialog->set_secondary_text(einrichten_texte::waehlerText);

  auto eintraege = Gtk::StringList::create({});
  for (const Einrichten::PythonInfo& info : liste) eintraege->append(Einrichten::eintrag(info));
  eintraege->append(einrichten_texte::andereUmgebung);
  auto* auswahl = Gtk::make_managed<Gtk::DropDown>(eintraege);
  auswahl->set_factory(zeilen(true));
  auswahl->set_list_factory(zeilen(false));
  auswahl->set_size_request(460, 26);
  auswahl->set_halign(Gtk::Align::CENTER);
  ansicht_stil::beschriften(*auswahl, "Python-Umgebung");
  auswahl->set_selected(0);
  dialog->get_message_area()->append(*auswahl);

  dialog->add_button(einrichten_texte::knopfEinrichten, kEinrichten);
  dialog->add_button(einrichten_texte::knopfAbbrechen, kAbbrechen);
  // Named for screen readers: the window by its message (it shows no title), each button by its text once.
  gtk_accessible_update_property(GTK_ACCESSIBLE(dialog->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 einrichten_texte::waehlerTitel, -1);
  ansicht_stil::knoepfeBeschriften(*dialog);
  dialog->set_default_response(kEinrichten);
  dialog->signal_response().connect([haupt, dialog, auswahl, liste = std::move(liste), rad = *datei](int antwort) {
    const guint gewaehlt = auswahl->get_selected();
    spaeterLoeschen(dialog);
    if (antwort != kEinrichten) return;
    if (gewaehlt >= liste.size()) {
      umgebungWaehlen(haupt, rad);
    } else {
      installierenImHintergrund(haupt, liste[gewaehlt].pfad, rad);
    }
  });
  dialog->present();
}
