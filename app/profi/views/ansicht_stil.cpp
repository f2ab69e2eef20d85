#include "profi/views/ansicht_stil.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace ansicht_stil {
namespace {

const char* kStil = R"css(
.profi-banner { padding: 10px; }
.profi-banner.neutral { background-color: alpha(@theme_fg_color, 0.08); }
.profi-banner.fehler { background-color: alpha(#e01b24, 0.08); }
.profi-banner image.fehler { color: #e01b24; }
.profi-banner image.neutral { color: alpha(@theme_fg_color, 0.55); }
.profi-titel { font-size: 1.25em; font-weight: bold; }
.profi-callout { font-size: 0.93em; }
.profi-klein { font-size: 0.82em; }
.profi-kleiner { font-size: 0.75em; }
.profi-editor { font-family: monospace; font-size: 13pt; }
button.profi-knapp { padding-left: 8px; padding-right: 8px; }
)css";

}  // namespace

void laden(Gtk::Widget& widget) {
  auto anzeige = widget.get_display();
  if (!anzeige) return;
  if (g_object_get_data(G_OBJECT(anzeige->gobj()), "profi-stil")) return;
  auto stil = Gtk::CssProvider::create();
  stil->load_from_data(kStil);
  Gtk::StyleContext::add_provider_for_display(anzeige, stil, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(anzeige->gobj()), "profi-stil", g_object_ref(stil->gobj()), g_object_unref);
}

schaltbild::Farben farben(Gtk::Widget& widget) {
  schaltbild::Farben f;
  auto kontext = widget.get_style_context();
  Gdk::RGBA c;
  auto setze = [](schaltbild::Farbe& ziel, const Gdk::RGBA& quelle, double alpha) {
    ziel = {quelle.get_red(), quelle.get_green(), quelle.get_blue(), quelle.get_alpha() * alpha};
  };
  if (kontext->lookup_color("accent_color", c) || kontext->lookup_color("theme_selected_bg_color", c))
    setze(f.marke, c, 1);
  if (kontext->lookup_color("view_bg_color", c) || kontext->lookup_color("theme_base_color", c))
    setze(f.fuellung, c, 1);
  Gdk::RGBA text = kontext->get_color();
  setze(f.zweit, text, 0.55);
  setze(f.draht, text, 0.55 * 0.55);
  if (kontext->lookup_color("warning_color", c)) setze(f.bedingung, c, 1);
  return f;
}

void beschriften(Gtk::Widget& widget, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}

}  // namespace ansicht_stil
