/*
 * Turns the gate list of a case into program text and times that text through a gateway and clock
 * handed in as functions. mitKern supplies the real pair and passes on to messen, which converts
 * the gates once with gatter and then has programm build a new text for every run. An unfit gate
 * costs only its own line, while an unfit case or an error reply ends the measurement without a
 * time.
 */
#include "tempo/kern_messen.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <charconv>
#include <vector>

#include "kern/kern.h"
#include "numtext/numtext.h"

namespace kern_messen {
namespace {

using nlohmann::json;

// The lookup is case-sensitive: "cx" is found, "CX" is not, and its entry is dropped.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kNamen = {{
    {"h", "H"}, {"rx", "RX"}, {"ry", "RY"}, {"rz", "RZ"}, {"cx", "CX"}, {"cp", "CP"}, {"swap", "SWAP"}}};

std::optional<std::string> zeile(const json& eintrag) {
  // The size is tested first because indexing a const json array past its end is undefined. The
  // caller has already made sure that the entry is an array.
  if (eintrag.size() != 3 || !eintrag[0].is_string() || !eintrag[1].is_array() || !eintrag[2].is_array())
    return std::nullopt;
  const std::string& name = eintrag[0].get_ref<const std::string&>();
  auto it = std::find_if(kNamen.begin(), kNamen.end(), [&](const auto& p) { return p.first == name; });
  if (it == kNamen.end()) return std::nullopt;
  std::string z(it->second);
  for (const json& q : eintrag[1]) {
    if (!q.is_number_integer()) return std::nullopt;
    z += ' ';
    z += q.dump();
  }
  for (const json& p : eintrag[2]) {
    if (!p.is_number()) return std::nullopt;
    z += ' ';
    // Seventeen significant digits bring back the same double when read: 0.1 is written as
    // 0.10000000000000001.
    z += ph::g17(p.get<double>());
  }
  return z;
}

}  // namespace

std::optional<std::string> gatter(const json& fall) {
  if (!fall.is_object()) return std::nullopt;
  auto q = fall.find("qubits");
  auto g = fall.find("gates");
  if (q == fall.end() || !q->is_number_integer() || g == fall.end() || !g->is_array()) return std::nullopt;
  // Checked before any line is written, since one entry that is no array rejects the whole case.
  if (!std::all_of(g->begin(), g->end(), [](const json& e) { return e.is_array(); })) return std::nullopt;
  std::string text;
  for (const json& eintrag : *g) {
    if (std::optional<std::string> z = zeile(eintrag)) {
      text += *z;
      text += '\n';
    }
  }
  return text;
}

std::string programm(int64_t qubits, int lauf, bool einfach, std::string_view gatter) {
  Kern::Auftrag auftrag;
  auftrag.qubits = qubits;
  auftrag.schuesse = 2048;
  // Runs 0 to 5 get the start values 1 to 6, so no two runs send the same text.
  auftrag.startwert = static_cast<uint64_t>(lauf + 1);
  auftrag.ausgabe = Kern::Ausgabe::proben;
  auftrag.genauigkeit = einfach ? Kern::Genauigkeit::einfach : Kern::Genauigkeit::exakt;
  auftrag.geraet = Kern::Geraet::automatisch;
  std::string text = auftrag.text();
  text += gatter;
  // Without gates the program ends in an empty line.
  if (gatter.empty()) text += '\n';
  return text;
}

std::optional<double> messen(const json& fall, bool einfach, const std::function<void(double)>& beiLauf,
                             const Werkzeug& werkzeug) {
  const std::optional<std::string> g = gatter(fall);
  if (!g) return std::nullopt;
  // Cannot throw for a missing or non-integer value, as gatter has just checked it.
  const int64_t qubits = fall.at("qubits").get<int64_t>();
  std::vector<double> zeiten;
  for (int lauf = 0; lauf < 6; ++lauf) {
    const double anfang = werkzeug.uhr();
    const json antwort = werkzeug.rechnen(programm(qubits, lauf, einfach, *g));
    const double sekunden = werkzeug.uhr() - anfang;
    // Tested before the report, so a failed run never reaches beiLauf; with an error on the third
    // run, two have been reported.
    if (!antwort.is_object() || antwort.contains("error")) return std::nullopt;
    if (beiLauf) beiLauf(sekunden);
    if (lauf > 0) zeiten.push_back(sekunden);
  }
  std::sort(zeiten.begin(), zeiten.end());
  // Index 2 of five sorted times: 0.9, 1.0, 1.1, 1.2, 1.3 gives 1.1.
  return zeiten[zeiten.size() / 2];
}

std::optional<double> mitKern(const nlohmann::json& fall, bool einfach, const std::function<void(double)>& beiLauf) {
  Werkzeug echt;
  echt.rechnen = [](std::string_view text) { return Kern::rechnen(text); };
  echt.uhr = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  return messen(fall, einfach, beiLauf, echt);
}

}  // namespace kern_messen
