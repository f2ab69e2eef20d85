// The method page: how the shown run was computed, as twelve label and value rows in one framed group,
// or an empty group when the run has no method record. The library's version is read anew each time.
// No state of its own. Main thread.
#pragma once

#include <gtkmm/frame.h>
#include <gtkmm/grid.h>

#include "profi/views/seite_ansicht.h"

namespace profi::ansicht {

class WegAnsicht : public SeitenAnsicht {
 public:
  WegAnsicht();
  void zeige(const Lauf& lauf) override;

  // Label and value texts of the rows shown (for tests).
  std::vector<std::pair<std::string, std::string>> zeilen() const { return zeilen_; }

 private:
  Gtk::Frame gruppe_;
  Gtk::Grid raster_;
  std::vector<std::pair<std::string, std::string>> zeilen_;
};

}  // namespace profi::ansicht
