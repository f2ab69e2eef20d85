// The live race of a run under way: "Rennbahn", then one block per case measured so far (its name and its
// lanes), the lane being measured growing with the clock; redrawn at most 30 times a second while shown
// and running. Reads the model only. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "tempo/fenster/bahn_zeile.h"
#include "tempo/tempo.h"

class LiveRennbahn : public Gtk::Box {
 public:
  explicit LiveRennbahn(Tempo& t);
  ~LiveRennbahn() override;

  // The block of a case, for scrolling to it; nullptr while it is not shown.
  Gtk::Widget* block(const std::string& fall);

 private:
  struct Block {
    Gtk::Box* box;
    std::vector<BahnZeileAnsicht*> zeilen;
  };
  void aufbauen();
  void auffrischen();

  Tempo& t_;
  Gtk::Box faelle_;
  std::map<std::string, Block> bloecke_;
  std::vector<sigc::connection> verbindungen_;
  guint uhr_ = 0;
  gint64 zuletzt_ = 0;
};
