// The name a screen reader reads for a control whose content is no plain label of its own (a symbol and a
// label in a box, a switch beside its text, a picker): set as the widget's accessible label. GTK 4.8 reads
// a button that it labels by the label inside it with that text twice ("Fertig Fertig"); a name set here
// is read once. Main thread.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace vorlesen {

inline void benennen(GtkWidget* widget, const char* name) {
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

inline void benennen(Gtk::Widget& widget, const std::string& name) { benennen(widget.gobj(), name.c_str()); }

// Every button with a text below `wurzel` (in a dialog GTK builds for itself) is named by its text, once.
inline void knoepfeBenennen(GtkWidget* wurzel) {
  if (GTK_IS_BUTTON(wurzel) && gtk_button_get_label(GTK_BUTTON(wurzel)))
    benennen(wurzel, gtk_button_get_label(GTK_BUTTON(wurzel)));
  for (GtkWidget* k = gtk_widget_get_first_child(wurzel); k; k = gtk_widget_get_next_sibling(k)) knoepfeBenennen(k);
}

// The dialogs of the file choosers shown now (a native chooser builds its own): their buttons named once.
inline void dateiwahlBenennen() {
  GList* fenster = gtk_window_list_toplevels();
  for (GList* l = fenster; l; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data)) knoepfeBenennen(GTK_WIDGET(l->data));
  g_list_free(fenster);
}

}  // namespace vorlesen
