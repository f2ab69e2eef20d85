#include "profi/views/profi_ansicht.h"

#include "plattform/vorgaben.h"
#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"

ProfiAnsicht::ProfiAnsicht() : ProfiAnsicht(Profi::shared(), plattform::Vorgaben::global()) {}

ProfiAnsicht::ProfiAnsicht(Profi& m, plattform::Vorgaben& vorgaben)
    : Gtk::Paned(Gtk::Orientation::HORIZONTAL), verlauf_(m), editor_(m, vorgaben) {
  set_size_request(1100, 660);
  verlauf_.set_size_request(kVerlaufMin, -1);
  editor_.set_size_request(kEditorMin, -1);
  ergebnis_ = Gtk::make_managed<profi::ansicht::ErgebnisBereich>(m);
  ergebnis_->set_size_request(kErgebnisMin, -1);

  rechts_.set_start_child(editor_);
  rechts_.set_end_child(*ergebnis_);
  rechts_.set_shrink_start_child(false);
  rechts_.set_shrink_end_child(false);
  rechts_.set_resize_start_child(true);
  rechts_.set_resize_end_child(true);
  rechts_.set_position(kEditorIdeal);

  set_start_child(verlauf_);
  set_end_child(rechts_);
  set_shrink_start_child(false);
  set_shrink_end_child(false);
  // Extra width goes to the editor and the results; the history keeps its width.
  set_resize_start_child(false);
  set_resize_end_child(true);
  set_position(kVerlaufIdeal);
  set_wide_handle(false);
  // A split has no maximum for a pane: every move beyond 320 px is pulled back.
  ansicht_stil::knoepfeBeschriften(*this);
  property_position().signal_changed().connect(sigc::mem_fun(*this, &ProfiAnsicht::begrenzen));
  signal_realize().connect([this] { ansicht_stil::laden(*this); });
}

void ProfiAnsicht::begrenzen() {
  if (get_position() > kVerlaufMax) set_position(kVerlaufMax);
}
