/*
 * Turns a request path into a Lieferung, either from one of three injected services or from a file
 * below the root folder. pfadAus decodes the URL first, since the prefix tests and path checks
 * work on decoded text; beantworten then picks the service, and what no prefix claims goes to
 * datei. File reads by datei, holen and nichtGefunden pass through lesen, which checks that the
 * file lies below the root. The methods after the constructor are const or static, so a Schema
 * itself keeps nothing between requests.
 */
#include "shell/schema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <system_error>

#include <gio/gio.h>

#include "dienste/werkstatt.h"
#include "gemeinsam/inhaltsart.h"
#include "labor/messplatz.h"
#include "labor/werkbank.h"
#include "plattform/dateien.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNichtGefundenArt = "text/html; charset=utf-8";

struct ZuzazidZeile {
  std::string_view praefix;
  bool werkbank;
};
constexpr std::array<ZuzazidZeile, 2> kZuzazidWege{{
  {"/zuzazid/werkbank/labor", true},
  {"/zuzazid/messplatz/labor", false},
}};

int hexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX sequences; a '%' without two hexadecimal digits stays as it is.
std::string entschluesseln(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist: "%2F" gives 2 * 16 + 15 = 47, a "/", while "%2" at the end is copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hoch = hexWert(text[i + 1]);
      int tief = hexWert(text[i + 2]);
      if (hoch >= 0 && tief >= 0) {
        aus.push_back(static_cast<char>(hoch * 16 + tief));
        i += 2;
        continue;
      }
    }
    aus.push_back(text[i]);
  }
  return aus;
}

// The lab row whose prefix, followed by "/", begins the path.
const ZuzazidZeile* zuzazidZeileFuer(const std::string& pfad) {
  for (const auto& zeile : kZuzazidWege) {
    // The path must be longer than the prefix before its next character is read, so ".../labor"
    // alone and ".../laborx" do not match.
    if (pfad.size() > zeile.praefix.size() && pfad.compare(0, zeile.praefix.size(), zeile.praefix) == 0 &&
      pfad[zeile.praefix.size()] == '/') {
      return &zeile;
    }
  }
  return nullptr;
}

// A lab path that a file-serving service must never see: a ".." segment or a NUL byte.
bool unsichererWeg(const std::string& weg) {
  if (weg.find('\0') != std::string::npos) return true;
  size_t anfang = 0;
  // Running up to and including size() checks the last segment too: "/a/.." is split into "", "a"
  // and "..", and the third is refused, while a segment "..." passes.
  while (anfang <= weg.size()) {
    size_t ende = weg.find('/', anfang);
    if (ende == std::string::npos) ende = weg.size();
    if (weg.compare(anfang, ende - anfang, "..") == 0 && ende - anfang == 2) return true;
    anfang = ende + 1;
  }
  return false;
}

// The path without its leading "/".
std::string relativAus(const std::string& pfad) {
  return pfad.empty() || pfad[0] != '/' ? pfad : pfad.substr(1);
}

}  // namespace

Schema::Dienste Schema::Dienste::echte() {
  return Dienste{
    [](const std::string& m, const std::string& w, const Koerper& k) { return Werkbank::antwort(m, w, k); },
    [](const std::string& m, const std::string& w, const Koerper& k) {
      return Messplatz::shared().antwort(m, w, k);
    },
    [](const std::string& m, const std::string& p, const Koerper& k) {
      return Werkstatt::shared().antwort(m, p, k);
    },
  };
}

Schema::Schema(const fs::path& wurzel, Dienste dienste) : dienste_(std::move(dienste)) {
  std::error_code fehler;
  fs::path absolut = fs::absolute(wurzel, fehler);
  // Trailing slashes go because lesen appends its own "/", and a normalised "/srv/web/" would
  // otherwise keep one.
  std::string text = (fehler ? wurzel : absolut).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  wurzel_ = text;
  fs::path echt = fs::canonical(wurzel_, fehler);
  echteWurzel_ = fehler ? text : echt.string();
}

std::string Schema::pfadAus(std::string_view uri) {
  size_t anfang;
  size_t trenner = uri.find("://");
  if (trenner != std::string_view::npos) {
    anfang = uri.find_first_of("/?#", trenner + 3);
  } else {
    size_t doppelpunkt = uri.find(':');
    anfang = doppelpunkt == std::string_view::npos ? 0 : doppelpunkt + 1;
  }
  std::string_view roh;
  if (anfang != std::string_view::npos && anfang < uri.size()) {
    // Query and fragment are cut off before decoding, so an encoded "%3F" stays in the path as a
    // "?".
    size_t ende = uri.find_first_of("?#", anfang);
    roh = uri.substr(anfang, ende == std::string_view::npos ? std::string_view::npos : ende - anfang);
  }
  std::string pfad = entschluesseln(roh);
  return pfad.empty() ? "/" : pfad;
}

bool Schema::istDienst(const std::string& pfad) {
  return zuzazidZeileFuer(pfad) != nullptr || pfad.starts_with("/api/");
}

Lieferung Schema::beantworten(const std::string& methode, const std::string& pfad, const Koerper& koerper) const {
  if (const ZuzazidZeile* zeile = zuzazidZeileFuer(pfad)) {
    // The rest keeps its leading "/": "/zuzazid/werkbank/labor/x" becomes "/x".
    std::string weg = pfad.substr(zeile->praefix.size());
    if (unsichererWeg(weg)) return nichtGefunden();
    return zeile->werkbank ? dienste_.werkbank(methode, weg, koerper)
               : dienste_.messplatz(methode, weg, koerper);
  }
  // Unlike the lab services, this one gets the path with its prefix.
  if (pfad.starts_with("/api/")) return dienste_.werkstatt(methode, pfad, koerper);
  return datei(pfad);
}

Lieferung Schema::datei(const std::string& pfad) const {
  std::string relativ = relativAus(pfad);
  std::array<std::string, 4> kandidaten;
  size_t anzahl = 0;
  if (relativ.empty()) {
    kandidaten[anzahl++] = "index.html";
  } else {
    kandidaten[anzahl++] = relativ;
    kandidaten[anzahl++] = relativ + ".html";
    kandidaten[anzahl++] = relativ + "/index.html";
    // For "labor/" the candidates are "labor/", "labor/.html", "labor//index.html" and
    // "labor.html", so a folder's index is tried before the page beside it; for "labor" that page
    // comes first.
    std::string ohne = relativ.back() == '/' ? relativ.substr(0, relativ.size() - 1) : relativ;
    if (ohne != relativ) kandidaten[anzahl++] = ohne + ".html";
  }
  for (size_t i = 0; i < anzahl; ++i) {
    fs::path gefunden;
    if (auto daten = lesen(kandidaten[i], &gefunden)) {
      return Lieferung{200, art(gefunden), std::move(*daten), std::nullopt};
    }
  }
  return nichtGefunden();
}

std::optional<Schema::Geholt> Schema::holen(std::string_view uri) const {
  std::string pfad = pfadAus(uri);
  if (const ZuzazidZeile* zeile = zuzazidZeileFuer(pfad)) {
    std::string weg = pfad.substr(zeile->praefix.size());
    if (unsichererWeg(weg)) return std::nullopt;
    Lieferung antwort = zeile->werkbank ? dienste_.werkbank("GET", weg, std::nullopt)
                      : dienste_.messplatz("GET", weg, std::nullopt);
    // An error reply may carry a body too, which must not be saved as though it were the file.
    if (antwort.status != 200) return std::nullopt;
    return Geholt{std::move(antwort.daten), std::move(antwort.ablage)};
  }
  // The path must name the file exactly; "/" becomes an empty name, which resolves to the root
  // itself and is refused.
  auto daten = lesen(relativAus(pfad), nullptr);
  if (!daten) return std::nullopt;
  return Geholt{std::move(*daten), std::nullopt};
}

std::string Schema::art(const fs::path& datei) {
  std::string endung = datei.extension().string();
  if (!endung.empty()) endung.erase(0, 1);
  std::transform(endung.begin(), endung.end(), endung.begin(),
         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (const auto bekannt = inhaltsart(endung)) return std::string(*bekannt);

  // Guessed from the name alone, like the platform's type table; never from the bytes.
  std::string name = datei.filename().string();
  gboolean unsicher = FALSE;
  gchar* typ = g_content_type_guess(name.c_str(), nullptr, 0, &unsicher);
  gchar* mime = typ ? g_content_type_get_mime_type(typ) : nullptr;
  // Copied into a string before the GLib buffers are freed.
  std::string ergebnis = mime && *mime ? mime : "application/octet-stream";
  g_free(mime);
  g_free(typ);
  return ergebnis;
}

Lieferung Schema::nichtGefunden() const {
  // Read through lesen rather than datei, which would come back here when the page is missing.
  auto seite = lesen("404.html", nullptr);
  return Lieferung{404, kNichtGefundenArt, seite ? std::move(*seite) : std::string("Nicht gefunden"),
          std::nullopt};
}

// One candidate below the root: lexically inside it, and still inside once every symbolic link is
// resolved, a regular file (never a folder or a pipe), readable.
std::optional<std::string> Schema::lesen(const std::string& relativ, fs::path* gefunden) const {
  if (relativ.find('\0') != std::string::npos) return std::nullopt;
  const std::string wurzel = wurzel_.string();
  fs::path datei = fs::path(wurzel + "/" + relativ).lexically_normal();
  // The closing "/" matters: with root "/srv/web", the path "/srv/web2/a" would pass a bare prefix
  // test.
  if (!datei.string().starts_with(wurzel + "/")) return std::nullopt;
  std::error_code fehler;
  fs::path echt = fs::canonical(datei, fehler);
  if (fehler || !echt.string().starts_with(echteWurzel_ + "/")) return std::nullopt;
  if (!fs::is_regular_file(echt, fehler)) return std::nullopt;
  auto daten = plattform::liesDatei(echt, std::numeric_limits<size_t>::max());
  // Hands back the requested path, not a link's target, so the content type follows the requested
  // name.
  if (daten && gefunden) *gefunden = datei;
  return daten;
}

