// The menu bar as data: five menus with their items in order (title, action, accelerator, whether the
// controller answers it) and the rules that enable them, as one pure function of the situation. No GTK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace menue {

// The kind of the application's active window.
enum class Fensterart { haupt, profi, tempo, anderes, keins };

// Everything the enabling rules read.
struct Lage {
  Fensterart aktiv = Fensterart::keins;
  bool laeuft = false;    // the Pro model computes
  bool zurueck = false;   // the main web view can go back
  bool vor = false;       // ... and forward
};

// One item; a separator has no title and no action. `taste` is a GTK accelerator ("<Control>r"), empty for
// none. Command is Control, Option is Alt.
struct Punkt {
  std::string titel;
  std::string aktion;     // action name in the application's group, without "app."
  std::string taste;
  bool steuerung = false; // the controller answers it; otherwise it goes to the focused widget or window

  bool trenner() const { return aktion.empty(); }
};

struct Menue {
  std::string titel;      // empty for the application menu
  std::vector<Punkt> punkte;
};

// The whole bar, in order; items marked "outside the store edition" only when `store` is false.
std::vector<Menue> leiste(bool store);

// The action bound to Control+R: computes with the Pro window active, reloads with the main window active.
inline constexpr std::string_view strgR = "rechnenOderNeu";

// Whether the item with this action is enabled in this situation. Unknown actions are enabled.
bool freigegeben(std::string_view aktion, const Lage& lage);

// Title of the local-service item: "Lokaler Dienst (127.0.0.1:<port>)" while it runs, else "Lokaler Dienst".
std::string dienstTitel(bool laeuft, int port);

}  // namespace menue
