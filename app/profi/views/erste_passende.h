// ErstePassende: a container that shows the first of its arrangements whose natural width fits the width it
// is given, and the last one when none fits. The arrangements are alternative layouts of the same content
// (one row or two rows, toggle buttons or a drop-down); only the chosen one is mapped and allocated.
#pragma once

#include <cstddef>
#include <vector>

#include <gtkmm/widget.h>
#include <sigc++/signal.h>

// Index of the first natural width that is at most `breite`; the last index when none is; 0 for no widths.
std::size_t erstePassende(const std::vector<int>& natuerlicheBreiten, int breite);

class ErstePassende : public Gtk::Widget {
public:
  ErstePassende();
  ~ErstePassende() override;

  // Adds an arrangement after the ones already there. The container becomes its parent; a widget made
  // with Gtk::make_managed is freed with the container, any other one must outlive it.
  void anfuegen(Gtk::Widget& anordnung);

  // The arrangement chosen by the last allocation (0 before the first).
  std::size_t gewaehlt() const { return gewaehlt_; }
  Gtk::Widget* gewaehlteAnordnung();

  // Emitted when an allocation chooses another arrangement than the one before.
  sigc::signal<void(std::size_t)>& signalGewechselt() { return gewechselt_; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                     int& minimum_baseline, int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  std::vector<Gtk::Widget*> anordnungen() const;
  std::size_t waehle(const std::vector<Gtk::Widget*>& liste, int breite) const;

  std::size_t gewaehlt_ = 0;
  sigc::signal<void(std::size_t)> gewechselt_;
};
