// Shared looks of the Pro window's views: the style sheet, loaded once per display, the theme colours the
// diagram draws with, and the accessible label of a widget. Style classes: "profi-banner" with "neutral"
// or "fehler" (a message row tinted at 0.08, its symbol "neutral" or "fehler"), "profi-titel" (title,
// bold), "profi-callout", "profi-klein" (caption), "profi-kleiner" (smaller caption), "profi-editor";
// the themes' "dim-label" (secondary colour), "monospace" and "numeric" are used beside them. Main thread.
#pragma once

#include <string>

#include <gtkmm/widget.h>

#include "profi/views/schaltbild.h"

namespace ansicht_stil {

// Adds the views' style sheet to the widget's display (once per display).
void laden(Gtk::Widget& widget);

// The theme's accent, view background and the widget's text colour (the secondary colour is that at 0.55).
schaltbild::Farben farben(Gtk::Widget& widget);

// Sets the label that assistive technologies read.
void beschriften(Gtk::Widget& widget, const std::string& text);
// The label set by beschriften; "" when none was set.
std::string beschriftung(Gtk::Widget& widget);
// Names every button, menu button and toggle button below `wurzel` that has no label yet: by its own text,
// else its tooltip, else the first text inside it, else by its symbol (closing, searching); a menu button's
// inner button gets the same name.
void knoepfeBeschriften(Gtk::Widget& wurzel);

}  // namespace ansicht_stil
