// Routing of the private URL scheme "phasenhof": lab prefixes, then "/api/", then static files below one
// root folder, else the not-found page. Pure: no display and no main loop; `beantworten` may block (lab and
// job work) and is safe from any thread. The services are injected so tests can stand in their own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "gemeinsam/lieferung.h"

class Schema {
 public:
  using Koerper = std::optional<std::string>;

  // The native services behind the scheme; `echte()` are the application's own. Tests stand in for these
  // services (the two lab pages and the job service), never for the library, which only Kern::Tor reaches.
  struct Dienste {
    std::function<Lieferung(const std::string& methode, const std::string& weg, const Koerper&)> werkbank;
    std::function<Lieferung(const std::string& methode, const std::string& weg, const Koerper&)> messplatz;
    std::function<Lieferung(const std::string& methode, const std::string& pfad, const Koerper&)> werkstatt;
    static Dienste echte();
  };

  // What `holen` yields: the bytes and, for a lab download, its file name.
  struct Geholt {
    std::string daten;
    std::optional<std::string> ablage;
  };

  explicit Schema(const std::filesystem::path& wurzel, Dienste dienste = Dienste::echte());

  // The percent-decoded path of a scheme URL ("/" when empty); query and fragment are not part of it.
  static std::string pfadAus(std::string_view uri);

  // True when the path goes to a service (lab or job API) and so may take long.
  static bool istDienst(const std::string& pfad);

  // The whole reply to one request; `pfad` is decoded, `methode` "GET" when the request had none.
  Lieferung beantworten(const std::string& methode, const std::string& pfad, const Koerper& koerper) const;

  // The reply for a path that is not a service: the first readable file candidate, else the 404 page.
  Lieferung datei(const std::string& pfad) const;

  // Fetch for saving: lab files (status 200 only) and static files without fallbacks; else nothing.
  std::optional<Geholt> holen(std::string_view uri) const;

  // Content-Type of a file by its extension.
  static std::string art(const std::filesystem::path& datei);

  const std::filesystem::path& wurzel() const { return wurzel_; }

 private:
  Lieferung nichtGefunden() const;
  std::optional<std::string> lesen(const std::string& relativ, std::filesystem::path* gefunden) const;

  std::filesystem::path wurzel_;   // absolute, normal, no trailing "/"
  std::string echteWurzel_;        // the root with every symbolic link resolved
  Dienste dienste_;
};

