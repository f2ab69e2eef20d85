// Where a link of the main web view goes: our own pages stay, web and mail links leave the application, a
// few pages of the product's site open there, the playground hands its circuit to the Pro window, the two
// lab start pages get their trailing slash, and downloads of our own resources are saved by us. Pure
// decisions over URL texts; the controller carries them out. Callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace navigation {

struct Weg {
  enum class Art {
    erlauben,   // the web view goes there
    abbrechen,  // nothing happens
    draussen,   // `adresse` opens in the desktop's default program; the page stays
    sichern,    // `adresse` (our own resource) is saved through a save dialog
    profi,      // the Pro window opens, with `programm` and `titel` when both are set
    laden,      // the web view loads `adresse` instead
  };
  Art art = Art::erlauben;
  std::string adresse;
  std::optional<std::string> programm;
  std::optional<std::string> titel;
};

// The URL's scheme as written ("" when it has none).
std::string schema(std::string_view uri);

// A navigation action of the main view; `herunterladen` when the link asks for a download.
Weg handlung(std::string_view uri, bool herunterladen);

// A request for a new window (window.open, a link with a target): never a new view.
Weg neuesFenster(std::string_view uri);

// A navigation response: shown, saved by us (our own resources) or handed to the web view's download.
enum class Antwort { erlauben, sichern, herunterladen };
Antwort antwort(std::string_view uri, std::string_view inhaltsart, bool darstellbar);

// The playground hand-over of "/profi?qubits=…&programm=…": the program text and title for the Pro window,
// or nothing when the query is missing, not a number or refused (then the Pro window opens unchanged).
std::optional<std::pair<std::string, std::string>> spielwiese(std::string_view uri);

}  // namespace navigation
