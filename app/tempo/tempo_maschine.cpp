/*
 * Reads the machine through a MaschinenQuelle and turns it into text: angaben() gives a map of
 * named values, zustand() a list of German hint sentences. Nothing is kept between calls, so each
 * call reads anew. Most files pass through gelesen(), where a missing one becomes an empty text;
 * that matches no expected word and parses as no number, so a condition that cannot be read gives
 * no hint. A source needs its functions filled in, as echt() does, because calling an empty
 * std::function throws.
 */
#include "tempo/tempo_maschine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "kern/kern.h"
#include "numtext/numtext.h"
#include "plattform/dateien.h"
#include "plattform/maschine.h"
#include "plattform/rechner.h"
#include "plattform/utf8.h"

namespace {

std::string ohneRand(std::string text) {
  const char* rand = " \t\r\n";
  const size_t a = text.find_first_not_of(rand);
  if (a == std::string::npos) return {};
  return text.substr(a, text.find_last_not_of(rand) - a + 1);
}

// The files end in a newline as a rule; without the trim "Battery\n" would not equal "Battery". A
// missing file and one of blanks alone both come back empty.
std::string gelesen(const MaschinenQuelle& q, const std::string& datei) {
  return ohneRand(plattform::gueltigesUtf8(q.lesen(datei).value_or("")));
}

// Takes a number only when the whole text is one: "97000" gives 97000, while "", "97 C" and a
// value too large for long long give nothing.
std::optional<long long> ganzzahl(const std::string& text) {
  long long wert = 0;
  const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
  if (fehler != std::errc() || ende != text.data() + text.size()) return std::nullopt;
  return wert;
}

// PRETTY_NAME of os-release, its quotes taken off.
std::string systemName(const MaschinenQuelle& q) {
  const std::string text = plattform::gueltigesUtf8(q.lesen("/etc/os-release").value_or(""));
  size_t anfang = 0;
  while (anfang < text.size()) {
    size_t ende = text.find('\n', anfang);
    if (ende == std::string::npos) ende = text.size();
    std::string zeile = text.substr(anfang, ende - anfang);
    anfang = ende + 1;
    if (zeile.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string wert = ohneRand(zeile.substr(12));
    // Two characters are needed so that a lone quote does not count as both the opening and the
    // closing one.
    if (wert.size() >= 2 && (wert.front() == '"' || wert.front() == '\'') && wert.back() == wert.front())
      wert = wert.substr(1, wert.size() - 2);
    return wert;
  }
  return {};
}

// On battery: a battery discharges and no mains or USB supply is online.
bool amAkku(const MaschinenQuelle& q) {
  const std::string wurzel = "/sys/class/power_supply/";
  bool entlaedt = false, netz = false;
  // The decision waits until the loop is through, so the order of the entries does not matter:
  // BAT0 discharging with AC offline gives true, with AC online false.
  for (const std::string& name : q.eintraege(wurzel)) {
    const std::string art = gelesen(q, wurzel + name + "/type");
    if (art == "Battery") {
      entlaedt = entlaedt || gelesen(q, wurzel + name + "/status") == "Discharging";
    } else if (art == "Mains" || art.rfind("USB", 0) == 0) {
      netz = netz || gelesen(q, wurzel + name + "/online") == "1";
    }
  }
  return entlaedt && !netz;
}

bool stromsparen(const MaschinenQuelle& q) {
  return gelesen(q, "/sys/firmware/acpi/platform_profile") == "low-power";
}

// A thermal zone at or above one of its passive, hot or critical trip points: the processor throttles.
bool heiss(const MaschinenQuelle& q) {
  const std::string wurzel = "/sys/class/thermal/";
  for (const std::string& zone : q.eintraege(wurzel)) {
    if (zone.rfind("thermal_zone", 0) != 0) continue;
    const std::string ort = wurzel + zone + "/";
    const std::optional<long long> temperatur = ganzzahl(gelesen(q, ort + "temp"));
    if (!temperatur) continue;
    for (int i = 0; i < 32; ++i) {
      const std::string punkt = ort + "trip_point_" + std::to_string(i) + "_";
      // Read without gelesen(), which cannot tell a missing file from an empty one: the first
      // number without a type file ends this zone's points.
      const std::optional<std::string> art = q.lesen(punkt + "type");
      if (!art) break;
      const std::string a = ohneRand(*art);
      if (a != "passive" && a != "hot" && a != "critical") continue;
      const std::optional<long long> grenze = ganzzahl(gelesen(q, punkt + "temp"));
      // The kernel gives both values in thousandths of a degree Celsius, so they compare directly:
      // 97000 reaches a limit of 95000. A limit of zero or below is passed over.
      if (grenze && *grenze > 0 && *temperatur >= *grenze) return true;
    }
  }
  return false;
}

}  // namespace

MaschinenQuelle MaschinenQuelle::echt() {
  MaschinenQuelle q;
  q.lesen = [](const std::string& datei) { return plattform::liesDatei(datei, 1 << 20); };
  q.eintraege = [](const std::string& ordner) { return plattform::eintraege(ordner); };
  q.faehigkeiten = [] { return Kern::faehigkeiten(); };
  q.kernVersion = [] { return Kern::version(); };
  q.prozessorName = [] { return plattform::prozessorName(); };
  q.aktiveKerne = [] { return plattform::aktiveKerne(); };
  q.speicher = [] { return plattform::physischerSpeicher(); };
  q.last = []() -> std::optional<double> {
    double werte[3] = {0, 0, 0};
    // getloadavg returns how many averages it filled in, or -1 on failure; the first is the
    // one-minute average.
    if (::getloadavg(werte, 3) < 1) return std::nullopt;
    return werte[0];
  };
  return q;
}

namespace tempo_maschine {

std::map<std::string, std::string> angaben(const MaschinenQuelle& q) {
  std::map<std::string, std::string> mac;
  // Containers and most virtual machines have no DMI: the processor names the machine there.
  const std::string prozessor = plattform::gueltigesUtf8(q.prozessorName());
  mac["modell"] = gelesen(q, "/sys/class/dmi/id/product_name");
  if (mac["modell"].empty()) mac["modell"] = ohneRand(prozessor);
  const nlohmann::json f = q.faehigkeiten();
  // Anything but an object yields end(), and a name that is not text is refused below; both leave
  // the processor's name as the chip.
  auto gpu = f.is_object() ? f.find("gpu_name") : f.end();
  mac["chip"] = f.is_object() && gpu != f.end() && gpu->is_string() ? gpu->get<std::string>() : prozessor;
  // Counts units of 2^30 bytes, rounded to the nearest: 17,000,000,000 bytes are 15.83 of them and
  // give "16".
  mac["speicherGB"] = std::to_string(static_cast<long long>(std::llround(static_cast<double>(q.speicher()) / (1ULL << 30))));
  // There is no place that tells a graphics card's core count on Linux.
  mac["gpuKerne"] = "";
  mac["prozessorKerne"] = std::to_string(q.aktiveKerne());
  mac["macOS"] = systemName(q);
  mac["kern"] = plattform::gueltigesUtf8(q.kernVersion());
  return mac;
}

std::string lastHinweis(double last) {
  // A German sentence: its number has a decimal comma, whatever the locale.
  return "Andere Programme rechneten gerade mit, Last " + ph::fixed_comma(last, 1) + ".";
}

std::vector<std::string> zustand(const MaschinenQuelle& q) {
  std::vector<std::string> hinweise;
  if (amAkku(q)) hinweise.emplace_back("Der Rechner lief am Akku. Mit Netzteil rechnen Rechner oft schneller.");
  if (stromsparen(q)) hinweise.emplace_back("Der Stromsparmodus war an. Er bremst den Rechner.");
  if (heiss(q)) hinweise.emplace_back("Der Rechner war sehr warm und hat sich dabei selbst gebremst.");
  const double last = q.last().value_or(0);
  // The load must exceed a quarter of the active cores: with 4 cores, 1.0 gives no hint and 1.1
  // does. An infinite load would pass that comparison, so it is barred first.
  if (std::isfinite(last) && last > static_cast<double>(q.aktiveKerne()) * 0.25)
    hinweise.push_back(lastHinweis(last));
  return hinweise;
}

}  // namespace tempo_maschine
