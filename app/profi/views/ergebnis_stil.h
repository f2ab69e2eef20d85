// The text styles and tints of the results pane as CSS classes of the display: "ph-titel" (title, bold),
// "ph-callout", "ph-caption", "ph-meldung-rot" (a red tint at opacity 0.08 with a 10-point inner
// margin). The themes' own "dim-label" (secondary colour), "monospace" and "numeric" (digits of one
// width) are used beside them. Main thread.
#pragma once

namespace profi::ansicht {

// Installs the classes on the default display once; later calls do nothing.
void ergebnisStilEinrichten();

}  // namespace profi::ansicht

namespace Gtk {
class Widget;
}

namespace profi::ansicht {

// Sets the name that assistive technologies read for a widget (an icon button's title).
void zugaenglichBenennen(Gtk::Widget& widget, const char* name);

}  // namespace profi::ansicht
