#include "tempo/fenster/tempo_fenster.h"

#include <memory>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>

#include "tempo/tempo.h"

namespace {

std::unique_ptr<Gtk::ApplicationWindow> einziges;

}  // namespace

Gtk::Window* TempoFenster::fenster() { return einziges.get(); }

void TempoFenster::zeigen() {
  if (!einziges) {
    Tempo::shared();
    einziges = std::make_unique<Gtk::ApplicationWindow>();
    einziges->set_title("Phasenhof Tempo-Messung");
    einziges->set_default_size(980, 760);
    einziges->set_hide_on_close(true);
    auto* inhalt = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    inhalt->set_size_request(760, 560);
    einziges->set_child(*inhalt);
  }
  // A hidden window has left its application; back in, it carries the menu bar and counts for quitting.
  auto anwendung = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
  if (anwendung && !einziges->get_application()) anwendung->add_window(*einziges);
  einziges->present();
}
