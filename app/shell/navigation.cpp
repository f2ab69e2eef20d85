/*
 * Sorts the URLs of the main web view into decisions by text alone and carries none of them out.
 * handlung takes the scheme first, then the path without query and trailing slash, and fills a
 * Weg; a /profi link also passes through spielwiese, which splits and decodes the query and lets
 * Versuche check the circuit. neuesFenster and antwort rest on the same scheme test for requests
 * for new windows and for responses. The functions share constants only, no changing state.
 */
#include "shell/navigation.h"

#include <array>
#include <charconv>
#include <exception>
#include <vector>

#include <glib.h>

#include "dienste/versuche.h"
#include "plattform/marke.h"
#include "shell/schema.h"

namespace navigation {

namespace {

constexpr std::array<std::string_view, 3> kDraussen = {"http", "https", "mailto"};
constexpr std::array<std::string_view, 4> kSeiten = {"/projekt", "/en/about", "/vergleichsrechnung",
                                                     "/en/classical-baseline"};
constexpr std::array<std::string_view, 2> kZuzazidStart = {"/zuzazid/werkbank/labor", "/zuzazid/messplatz/labor"};

template <size_t N>
bool in(const std::array<std::string_view, N>& liste, std::string_view wert) {
  for (auto x : liste) {
    if (x == wert) return true;
  }
  return false;
}

// The raw fragment (after the first "#"), if the URL has one.
std::optional<std::string> fragment(std::string_view uri) {
  size_t raute = uri.find('#');
  if (raute == std::string_view::npos) return std::nullopt;
  return std::string(uri.substr(raute + 1));
}

// The raw query (between the first "?" and the fragment), if there is one.
std::optional<std::string_view> anfrage(std::string_view uri) {
  // The fragment goes first, since a question mark inside it starts no query.
  uri = uri.substr(0, uri.find('#'));
  size_t frage = uri.find('?');
  if (frage == std::string_view::npos) return std::nullopt;
  return uri.substr(frage + 1);
}

// The raw path of the URL, without query and fragment.
std::string_view rohPfad(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  size_t trenner = uri.find("://");
  if (trenner == std::string_view::npos) return uri.substr(uri.find(':') + 1);
  size_t anfang = uri.find('/', trenner + 3);
  return anfang == std::string_view::npos ? std::string_view() : uri.substr(anfang);
}

struct Eintrag {
  std::string name;
  std::optional<std::string> wert;  // nothing for an item without "=" or with a broken escape
};

// GLib returns null for a broken escape; otherwise the text is ours and must be released with
// g_free after copying.
std::optional<std::string> entschluesseln(std::string_view roh) {
  std::string text(roh);
  char* klar = g_uri_unescape_string(text.c_str(), nullptr);
  if (!klar) return std::nullopt;
  std::string ergebnis(klar);
  g_free(klar);
  return ergebnis;
}

std::vector<Eintrag> eintraege(std::string_view roh) {
  std::vector<Eintrag> liste;
  size_t anfang = 0;
  // The bound includes the end, so an empty query yields one item with an empty name, as does a
  // trailing ampersand.
  while (anfang <= roh.size()) {
    size_t ende = roh.find('&', anfang);
    if (ende == std::string_view::npos) ende = roh.size();
    std::string_view stueck = roh.substr(anfang, ende - anfang);
    size_t gleich = stueck.find('=');
    Eintrag e;
    e.name = entschluesseln(stueck.substr(0, gleich)).value_or("");
    if (gleich != std::string_view::npos) e.wert = entschluesseln(stueck.substr(gleich + 1));
    liste.push_back(std::move(e));
    anfang = ende + 1;
  }
  return liste;
}

const Eintrag* erster(const std::vector<Eintrag>& liste, std::string_view name) {
  for (const auto& e : liste) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// A decimal integer with an optional sign, nothing else.
std::optional<long long> dezimal(const std::string& text) {
  std::string_view t = text;
  // from_chars accepts a leading minus but no plus, so one plus is dropped first.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty() || t[0] == '+') return std::nullopt;
  long long wert = 0;
  auto [ende, fehler] = std::from_chars(t.data(), t.data() + t.size(), wert);
  // Parsing has to reach the end: 2.0 stops at the dot and is refused. A number beyond long long
  // is reported through fehler.
  if (fehler != std::errc() || ende != t.data() + t.size()) return std::nullopt;
  return wert;
}

Weg art(Weg::Art a, std::string adresse = "") { return {a, std::move(adresse), std::nullopt, std::nullopt}; }

}  // namespace

std::string schema(std::string_view uri) {
  size_t doppelpunkt = uri.find(':');
  if (doppelpunkt == std::string_view::npos || doppelpunkt == 0) return "";
  std::string_view s = uri.substr(0, doppelpunkt);
  if (!g_ascii_isalpha(s[0])) return "";
  for (char c : s) {
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return std::string(s);
}

std::optional<std::pair<std::string, std::string>> spielwiese(std::string_view uri) {
  auto roh = anfrage(uri);
  std::vector<Eintrag> liste = roh ? eintraege(*roh) : std::vector<Eintrag>{};
  const Eintrag* qubits = erster(liste, "qubits");
  if (!qubits || !qubits->wert) return std::nullopt;
  auto n = dezimal(*qubits->wert);
  if (!n) return std::nullopt;
  const Eintrag* programm = erster(liste, "programm");
  if (!programm || !programm->wert) return std::nullopt;
  std::vector<std::string> zeilen;
  try {
    // Versuche has the last word on the number of qubits and the program; its refusal arrives as
    // an exception and becomes an empty result.
    zeilen = Versuche::spielwiese(*n, *programm->wert);
  } catch (const VersuchFehler&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::string text = "# Aus der Spielwiese\nQUBITS " + std::to_string(*n) + "\n";
  for (size_t i = 0; i < zeilen.size(); ++i) text += (i ? "\n" : "") + zeilen[i];
  text += "\n";
  return std::make_pair(text, "Spielwiese, " + std::to_string(*n) + " Qubits");
}

Weg handlung(std::string_view uri, bool herunterladen) {
  std::string s = schema(uri);
  // Foreign schemes are settled here, so herunterladen matters only for our own resources.
  if (s != "phasenhof") return in(kDraussen, s) ? art(Weg::Art::draussen, std::string(uri)) : art(Weg::Art::erlauben);

  // Asked before the page rules: a download link to /profi saves the resource instead of opening
  // the window.
  if (herunterladen) return art(Weg::Art::sichern, std::string(uri));
  std::string pfad = Schema::pfadAus(uri);
  if (!pfad.empty() && pfad.back() == '/') pfad.pop_back();
  auto raute = fragment(uri);
  std::string mitFragment = raute ? "#" + *raute : "";

  if (pfad == "/profi") {
    Weg w = art(Weg::Art::profi);
    if (auto p = spielwiese(uri)) {
      w.programm = p->first;
      w.titel = p->second;
    }
    return w;
  }
  if (in(kSeiten, pfad)) return art(Weg::Art::draussen, std::string(marke::seitenAdresse) + pfad + mitFragment);
  if (in(kZuzazidStart, pfad)) {
    std::string_view roh = rohPfad(uri);
    // pfad has lost its slash, so the raw path tells whether one was there. Without this check the
    // address built below would match again and be loaded over and over.
    if (!roh.empty() && roh.back() == '/') return art(Weg::Art::erlauben);
    return art(Weg::Art::laden, "phasenhof://app" + pfad + "/" + mitFragment);
  }
  return art(Weg::Art::erlauben);
}

Weg neuesFenster(std::string_view uri) {
  if (uri.empty()) return art(Weg::Art::abbrechen);
  if (schema(uri) == "phasenhof") return art(Weg::Art::laden, std::string(uri));
  // Unlike handlung, this consults no scheme list: about:blank also leaves the view.
  return art(Weg::Art::draussen, std::string(uri));
}

Antwort antwort(std::string_view uri, std::string_view inhaltsart, bool darstellbar) {
  // Only the first ten characters count, so a file name after attachment does not matter. The
  // comparison is case-sensitive: Attachment with a displayable type is shown.
  if (inhaltsart.substr(0, 10) != "attachment" && darstellbar) return Antwort::erlauben;
  if (schema(uri) == "phasenhof") return Antwort::sichern;
  return Antwort::herunterladen;
}

}  // namespace navigation
