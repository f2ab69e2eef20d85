/*
 * Gives GTK widgets a shared style sheet, hands out colours taken from the current theme, and puts
 * spoken names on buttons. No state is held here: the display remembers that the sheet was added
 * and a widget remembers its spoken name, both as data attached to the GObject. The walk that
 * names buttons covers the widgets that exist at that moment, so ones added later need another
 * call.
 */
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
/* The check mark of a drop-down list's chosen entry, apart from the entry's text. */
dropdown > popover listview > row > box > image { margin-left: 8px; }
)css";

}  // namespace

void laden(Gtk::Widget& widget) {
  auto anzeige = widget.get_display();
  if (!anzeige) return;
  // The mark sits on the display, so a later call for a widget on the same display stops here;
  // without it each call would add one more provider.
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
  // The second name is tried just when the theme doesn't know the first; if both fail, the field
  // keeps the value that Farben starts with.
  if (kontext->lookup_color("accent_color", c) || kontext->lookup_color("theme_selected_bg_color", c))
    setze(f.marke, c, 1);
  if (kontext->lookup_color("view_bg_color", c) || kontext->lookup_color("theme_base_color", c))
    setze(f.fuellung, c, 1);
  Gdk::RGBA text = kontext->get_color();
  setze(f.zweit, text, 0.55);
  // For opaque text this gives an alpha of 0.55 * 0.55 = 0.3025, fainter than zweit; setze
  // multiplies, so translucent text gets weaker still.
  setze(f.draht, text, 0.55 * 0.55);
  if (kontext->lookup_color("warning_color", c)) setze(f.bedingung, c, 1);
  return f;
}

void beschriften(Gtk::Widget& widget, const std::string& text) {
  // The label alone: GTK 4.8 reads a menu button's inner button, labelled by another, with its text twice.
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
  // GTK 4.8 cannot read an accessible property back; the name is kept beside it.
  g_object_set_data_full(G_OBJECT(widget.gobj()), "ph-beschriftung", g_strdup(text.c_str()), g_free);
}

std::string beschriftung(Gtk::Widget& widget) {
  const auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(widget.gobj()), "ph-beschriftung"));
  return text ? text : "";
}

namespace {

// Searches depth first in child order. A label with empty text doesn't end the search, which goes
// on with its siblings; visibility is not checked.
std::string ersterText(GtkWidget* w) {
  if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
  for (GtkWidget* k = gtk_widget_get_first_child(w); k; k = gtk_widget_get_next_sibling(k))
    if (std::string t = ersterText(k); !t.empty()) return t;
  return "";
}

}  // namespace

void knoepfeBeschriften(Gtk::Widget& wurzel) {
  GtkWidget* w = wurzel.gobj();
  // A drop-down's inner button shows (and is read as) the chosen entry.
  if (GTK_IS_DROP_DOWN(w)) return;
  // A name that is already set wins, so a repeated walk keeps it even if the button's label has
  // changed since.
  if ((GTK_IS_BUTTON(w) || GTK_IS_MENU_BUTTON(w)) && beschriftung(wurzel).empty()) {
    std::string name;
    if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w))) name = gtk_button_get_label(GTK_BUTTON(w));
    if (GTK_IS_MENU_BUTTON(w) && gtk_menu_button_get_label(GTK_MENU_BUTTON(w)))
      name = gtk_menu_button_get_label(GTK_MENU_BUTTON(w));
    if (name.empty() && gtk_widget_get_tooltip_text(w)) name = gtk_widget_get_tooltip_text(w);
    if (name.empty()) name = ersterText(w);
    // GTK's own close buttons (the search bar's) show only their symbol.
    if (name.empty() && GTK_IS_BUTTON(w) && gtk_button_get_icon_name(GTK_BUTTON(w)) &&
        std::string(gtk_button_get_icon_name(GTK_BUTTON(w))) == "window-close-symbolic")
      name = "Schließen";
    // The search button in the title bar of GTK's file chooser holds only its symbol, as an image.
    GtkWidget* bild = GTK_IS_BUTTON(w) ? gtk_button_get_child(GTK_BUTTON(w)) : nullptr;
    if (name.empty() && bild && GTK_IS_IMAGE(bild) && gtk_image_get_icon_name(GTK_IMAGE(bild)) &&
        std::string(gtk_image_get_icon_name(GTK_IMAGE(bild))) == "edit-find-symbolic")
      name = "Suchen";
    if (!name.empty()) beschriften(wurzel, name);
  }
  if (GTK_IS_MENU_BUTTON(w)) {
    // The name is read back, so a menu button named earlier through beschriften passes it on too.
    // This has to come before the recursion below, which could otherwise give the inner button a
    // name of its own.
    const std::string name = beschriftung(wurzel);
    for (Gtk::Widget* k = wurzel.get_first_child(); k && !name.empty(); k = k->get_next_sibling())
      if (GTK_IS_BUTTON(k->gobj()) && beschriftung(*k).empty()) beschriften(*k, name);
  }
  for (Gtk::Widget* k = wurzel.get_first_child(); k; k = k->get_next_sibling()) knoepfeBeschriften(*k);
}

}  // namespace ansicht_stil
