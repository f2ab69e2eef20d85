/*
 * Installs the pane's CSS classes for a whole display and sets accessible names on widgets. The
 * two functions are independent of each other.
 */
#include "profi/views/ergebnis_stil.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

namespace profi::ansicht {

void ergebnisStilEinrichten() {
  static bool fertig = false;
  const auto display = Gdk::Display::get_default();
  // Without a display this returns before the flag is set, so a later call can still install the
  // styles.
  if (fertig || !display) return;
  fertig = true;
  const auto stil = Gtk::CssProvider::create();
  stil->load_from_data(
      ".ph-titel { font-size: 1.25em; font-weight: bold; }\n"
      ".ph-callout { font-size: 0.93em; }\n"
      ".ph-caption { font-size: 0.83em; }\n"
      ".ph-meldung-rot { background-color: alpha(#e01b24, 0.08); padding: 10px; border-radius: 6px; }\n"
      ".ph-rot { color: #e01b24; }\n");
  Gtk::StyleContext::add_provider_for_display(display, stil, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace profi::ansicht

namespace profi::ansicht {

void zugaenglichBenennen(Gtk::Widget& widget, const char* name) {
  // The C function takes a variable list of property and value pairs; the -1 marks its end and
  // must stay last.
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

}  // namespace profi::ansicht
