/*
 * Saves a window's size when it hides and gives it back as the default size at the next start.
 * Both directions go through the global settings under the same prefixed key, so the name must
 * stay the same between starts. Text that does not parse is ignored.
 */
#include "shell/fenstergroesse.h"

#include <charconv>

#include "plattform/vorgaben.h"

namespace {

std::string schluessel(const std::string& name) { return "fenster." + name; }

// "800x600" yields 800 and 600; "800x600 " fails on the rest, "100x600" on the minimum width. On
// false the outputs may already be overwritten.
bool lesen(const std::string& text, int& breite, int& hoehe) {
  const char* ende = text.data() + text.size();
  auto [mitte, fehler] = std::from_chars(text.data(), ende, breite);
  if (fehler != std::errc() || mitte == ende || *mitte != 'x') return false;
  auto [rest, fehler2] = std::from_chars(mitte + 1, ende, hoehe);
  return fehler2 == std::errc() && rest == ende && breite >= 200 && hoehe >= 150 && breite <= 16384 &&
         hoehe <= 16384;
}

}  // namespace

void groesseMerken(Gtk::Window& fenster, const std::string& name) {
  int breite = 0, hoehe = 0;
  if (auto text = plattform::Vorgaben::global().text(schluessel(name)); text && lesen(*text, breite, hoehe)) {
    fenster.set_default_size(breite, hoehe);
  }
  fenster.signal_hide().connect([&fenster, name] { groesseSichern(fenster, name); });
}

void groesseSichern(Gtk::Window& fenster, const std::string& name) {
  int breite = fenster.get_width();
  int hoehe = fenster.get_height();
  if (breite <= 0 || hoehe <= 0) fenster.get_default_size(breite, hoehe);
  if (breite <= 0 || hoehe <= 0) return;
  plattform::Vorgaben::global().setzeText(schluessel(name), std::to_string(breite) + "x" + std::to_string(hoehe));
}
