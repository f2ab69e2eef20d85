/*
 * Turns a finished run into JSON, CSV or NumPy bytes and measures how far two runs' histograms lie
 * apart. Results are returned as values, and storing them is left to the caller. CSV shares and
 * the distance both divide by the limited shot count, which is at least 1, so no division by zero
 * arises.
 */
#include "profi/ausgabe.h"

#include <charconv>
#include <cmath>
#include <map>

#include "profi/auftraege.h"
#include "profi/lauf_json.h"

namespace ProfiRechner {
namespace {

// "%.8f", whatever the process's locale.
std::string festkomma8(double x) {
  // The largest double has 309 digits before the point; with sign, point and 8 decimals that makes
  // 319 characters.
  char puffer[400];
  const auto [ende, ec] = std::to_chars(puffer, puffer + sizeof puffer, x, std::chars_format::fixed, 8);
  return ec == std::errc() ? std::string(puffer, ende) : std::string("nan");
}

}  // namespace

std::optional<std::string> json(const Lauf& lauf) {
  const std::optional<nlohmann::json> o = lauf_json::schreiben(lauf);
  if (!o) return std::nullopt;
  return o->dump(2) + "\n";  // nlohmann keeps object keys sorted
}

std::string csv(const Lauf& lauf) {
  const double s = static_cast<double>(schussZahl(lauf.einstellungen.schuesse));
  std::string text = "antwort,anzahl,anteil\n";
  const auto zeile = [&](const std::string& antwort, int64_t anzahl) {
    text += "\"" + antwort + "\"," + std::to_string(anzahl) + "," + festkomma8(static_cast<double>(anzahl) / s) + "\n";
  };
  for (const Eintrag& e : lauf.haeufig) zeile(e.schluessel, e.anzahl);
  if (lauf.rest > 0) zeile("übrige", lauf.rest);
  return text;
}

std::string npy(const std::vector<uint8_t>& feld, int64_t schuesse, int64_t qubits) {
  std::string kopf = "{'descr': '|b1', 'fortran_order': False, 'shape': (" + std::to_string(schuesse) + ", " +
                     std::to_string(qubits) + "), }";
  // Pads so that the 10 bytes before the text, the text and its line feed fill a multiple of 64.
  // For shape (2048, 2) the text has 62 characters: 63 - 72 % 64 = 55 spaces, and 10 + 62 + 55 + 1
  // = 128.
  kopf.append(63 - (10 + kopf.size()) % 64, ' ');
  kopf += '\n';
  // The explicit length keeps the zero byte, where a plain C string would end.
  std::string datei("\x93NUMPY\x01\x00", 8);
  // The text's length in two bytes, low byte first: 118 gives 0x76, 0x00.
  datei += static_cast<char>(kopf.size() & 0xFF);
  datei += static_cast<char>((kopf.size() >> 8) & 0xFF);
  datei += kopf;
  datei.append(reinterpret_cast<const char*>(feld.data()), feld.size());
  return datei;
}

Abstand abstand(const Lauf& a, const Lauf& b) {
  const double sa = static_cast<double>(schussZahl(a.einstellungen.schuesse));
  const double sb = static_cast<double>(schussZahl(b.einstellungen.schuesse));
  // A key that one run lacks keeps share 0 on that side, so the other run's whole share counts as
  // difference.
  std::map<std::string, std::pair<double, double>> anteile;
  for (const Eintrag& e : a.haeufig) anteile[e.schluessel].first = static_cast<double>(e.anzahl) / sa;
  for (const Eintrag& e : b.haeufig) anteile[e.schluessel].second = static_cast<double>(e.anzahl) / sb;
  double summe = 0;
  for (const auto& [antwort, p] : anteile) summe += std::abs(p.first - p.second);
  // Which answers a rest holds is unknown. Counting it in full makes the value an upper bound, and
  // exact when both rests are 0.
  return Abstand{0.5 * (summe + static_cast<double>(a.rest) / sa + static_cast<double>(b.rest) / sb),
                 a.rest == 0 && b.rest == 0};
}

}  // namespace ProfiRechner
