/*
 * Lays out one of several alternative children by width. Measuring for a given width and
 * allocating both go through waehle, which collects the natural widths and lets erstePassende
 * pick, so the height asked for belongs to the arrangement that is then shown. The children live
 * only in GTK's own child list, and their order there is their order of preference. The container
 * itself remembers just the index chosen last.
 */
#include "profi/views/erste_passende.h"

#include <algorithm>
#include <climits>

// Takes the first fit, not the widest or the tightest: widths 500 and 300 give index 0 at 500 and
// index 1 at 499.
std::size_t erstePassende(const std::vector<int>& natuerlicheBreiten, int breite) {
  for (std::size_t i = 0; i < natuerlicheBreiten.size(); ++i)
    if (natuerlicheBreiten[i] <= breite) return i;
  return natuerlicheBreiten.empty() ? 0 : natuerlicheBreiten.size() - 1;
}

ErstePassende::ErstePassende() : Glib::ObjectBase("PhErstePassende") {
  set_name("erste-passende");
}

// GTK expects a widget to let go of its children before it is finalized. Each unparent removes the
// first child, so the loop ends when none is left.
ErstePassende::~ErstePassende() {
  while (Gtk::Widget* kind = get_first_child()) kind->unparent();
}

void ErstePassende::anfuegen(Gtk::Widget& anordnung) {
  anordnung.set_parent(*this);
  // Until the first allocation only the first arrangement is mapped.
  anordnung.set_child_visible(anordnungen().size() == 1);
  queue_resize();
}

std::vector<Gtk::Widget*> ErstePassende::anordnungen() const {
  std::vector<Gtk::Widget*> liste;
  for (auto* kind = const_cast<ErstePassende*>(this)->get_first_child(); kind; kind = kind->get_next_sibling())
    liste.push_back(kind);
  return liste;
}

Gtk::Widget* ErstePassende::gewaehlteAnordnung() {
  auto liste = anordnungen();
  // The index is 0 even before anything was added, hence the range check; an empty container gives
  // null.
  return gewaehlt_ < liste.size() ? liste[gewaehlt_] : nullptr;
}

// The list must not be empty, as callers index it with the result. If all arrangements are hidden,
// the last index comes back, so callers still check get_visible.
std::size_t ErstePassende::waehle(const std::vector<Gtk::Widget*>& liste, int breite) const {
  std::vector<int> breiten;
  for (auto* kind : liste) {
    // A hidden arrangement never fits.
    if (!kind->get_visible()) {
      breiten.push_back(INT_MAX);
      continue;
    }
    int min = 0, nat = 0, mb = -1, nb = -1;
    kind->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, mb, nb);
    breiten.push_back(nat);
  }
  return erstePassende(breiten, breite);
}

Gtk::SizeRequestMode ErstePassende::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ErstePassende::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                  int& minimum_baseline, int& natural_baseline) const {
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
  auto liste = anordnungen();
  if (liste.empty()) return;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // As narrow as the narrowest arrangement, as wide as the first one likes to be.
    bool erstes = true;
    for (auto* kind : liste) {
      if (!kind->get_visible()) continue;
      int min = 0, nat = 0, mb = -1, nb = -1;
      kind->measure(orientation, -1, min, nat, mb, nb);
      // The smallest minimum counts, so that the container can shrink until a narrower arrangement
      // takes over.
      minimum = erstes ? min : std::min(minimum, min);
      if (erstes) natural = nat;
      erstes = false;
    }
    natural = std::max(natural, minimum);
    return;
  }
  if (for_size >= 0) {
    // The same choice as in size_allocate_vfunc for this width; measuring another arrangement
    // could reserve the wrong height.
    Gtk::Widget* kind = liste[waehle(liste, for_size)];
    if (kind->get_visible()) kind->measure(orientation, for_size, minimum, natural, minimum_baseline, natural_baseline);
    return;
  }
  // Without a width: tall enough for any arrangement.
  for (auto* kind : liste) {
    if (!kind->get_visible()) continue;
    int min = 0, nat = 0, mb = -1, nb = -1;
    kind->measure(orientation, -1, min, nat, mb, nb);
    minimum = std::max(minimum, min);
    natural = std::max(natural, nat);
  }
}

void ErstePassende::size_allocate_vfunc(int width, int height, int baseline) {
  auto liste = anordnungen();
  if (liste.empty()) return;
  std::size_t wahl = waehle(liste, width);
  // Unmaps the arrangements not chosen, so that only one is drawn and takes input.
  for (std::size_t i = 0; i < liste.size(); ++i) liste[i]->set_child_visible(i == wahl);
  if (liste[wahl]->get_visible()) liste[wahl]->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  if (wahl != gewaehlt_) {
    // Stored before the signal, so that a handler asking gewaehlt() already sees the new index.
    // Allocations that keep the choice emit nothing.
    gewaehlt_ = wahl;
    gewechselt_.emit(wahl);
  }
}
