// The name a screen reader reads for a control whose content is no plain label of its own (a symbol and a
// label in a box, a switch beside its text, a picker): set as the widget's accessible label. Main thread.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace vorlesen {

inline void benennen(Gtk::Widget& widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

}  // namespace vorlesen
