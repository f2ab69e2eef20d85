// The machine record and the hints on a stand-in machine: files of /sys, /proc and /etc from a table.
#include "tempo/tempo_maschine.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct Maschine {
  std::map<std::string, std::string> dateien;
  nlohmann::json faehigkeiten = nlohmann::json::object();
  long kerne = 8;
  std::optional<double> last = 0.5;

  // The functions hold `this` rather than a copy of the fields, so a source sees later changes to
  // the table and must not be used once its Maschine is gone.
  MaschinenQuelle quelle() const {
    MaschinenQuelle q;
    q.lesen = [this](const std::string& d) -> std::optional<std::string> {
      auto it = dateien.find(d);
      if (it == dateien.end()) return std::nullopt;
      return it->second;
    };
    q.eintraege = [this](const std::string& ordner) {
      std::vector<std::string> namen;
      // Folders are not stored but derived from the file paths, and `ordner` has to end in a
      // slash, or the rest would begin with one and its name be empty. The map is sorted, so the
      // paths below one entry stand together and a look at the last name is enough: AC/online and
      // AC/type give "AC" once.
      for (const auto& [pfad, inhalt] : dateien) {
        if (pfad.rfind(ordner, 0) != 0) continue;
        const std::string rest = pfad.substr(ordner.size());
        const std::string name = rest.substr(0, rest.find('/'));
        if (!name.empty() && (namen.empty() || namen.back() != name)) namen.push_back(name);
      }
      return namen;
    };
    q.faehigkeiten = [this] { return faehigkeiten; };
    q.kernVersion = [] { return std::string("2.1.0"); };
    q.prozessorName = [] { return std::string("Rechenwerk 3000"); };
    q.aktiveKerne = [this] { return kerne; };
    // A size that tells the units apart: divided by 2^30 it is 22.35 and is written "22", while
    // units of 10^9 would give "24".
    q.speicher = [] { return uint64_t{24} * 1000 * 1000 * 1000; };
    q.last = [this] { return last; };
    return q;
  }
};

TEST(TempoMaschine, RecordHasItsSevenKeys) {
  Maschine m;
  m.dateien["/sys/class/dmi/id/product_name"] = "Bastelkiste 7\n";
  m.dateien["/etc/os-release"] = "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n";
  const std::map<std::string, std::string> erwartet = {
      {"modell", "Bastelkiste 7"}, {"chip", "Rechenwerk 3000"}, {"speicherGB", "22"}, {"gpuKerne", ""},
      {"prozessorKerne", "8"},      {"macOS", "Debian GNU/Linux 12 (bookworm)"},       {"kern", "2.1.0"}};
  // The whole map is compared, so a key too many or too few fails just as a wrong value does.
  EXPECT_EQ(tempo_maschine::angaben(m.quelle()), erwartet);

  // A graphics device's name when the library has one as text; without DMI (containers, most virtual
  // machines), or with an empty product name, the processor names the model; nothing readable gives empty
  // texts.
  Maschine ohne;
  ohne.faehigkeiten = {{"gpu_name", "pthread-Rechenwerk"}};
  auto mac = tempo_maschine::angaben(ohne.quelle());
  EXPECT_EQ(mac["chip"], "pthread-Rechenwerk");
  EXPECT_EQ(mac["modell"], "Rechenwerk 3000");
  EXPECT_EQ(mac["macOS"], "");
  // The file exists here, but trimming leaves nothing of it, so the model falls back to the
  // processor as if there were no file.
  ohne.dateien["/sys/class/dmi/id/product_name"] = " \n";
  EXPECT_EQ(tempo_maschine::angaben(ohne.quelle())["modell"], "Rechenwerk 3000");
  // A number under "gpu_name" is not text, so it is passed over instead of making
  // get<std::string>() throw.
  ohne.faehigkeiten = {{"gpu_name", 7}};
  EXPECT_EQ(tempo_maschine::angaben(ohne.quelle())["chip"], "Rechenwerk 3000");
}

TEST(TempoMaschine, HintsInTheirOrder) {
  const std::string akku = "Der Rechner lief am Akku. Mit Netzteil rechnen Rechner oft schneller.";
  const std::string sparen = "Der Stromsparmodus war an. Er bremst den Rechner.";
  const std::string warm = "Der Rechner war sehr warm und hat sich dabei selbst gebremst.";
  Maschine m;
  EXPECT_TRUE(tempo_maschine::zustand(m.quelle()).empty());

  m.dateien["/sys/class/power_supply/BAT0/type"] = "Battery\n";
  m.dateien["/sys/class/power_supply/BAT0/status"] = "Discharging\n";
  m.dateien["/sys/class/power_supply/AC/type"] = "Mains\n";
  m.dateien["/sys/class/power_supply/AC/online"] = "0\n";
  m.dateien["/sys/firmware/acpi/platform_profile"] = "low-power\n";
  m.dateien["/sys/class/thermal/thermal_zone0/temp"] = "97000\n";
  // This point is long passed, yet its type rules it out; the heat hint comes from the passive
  // point, as 97000 is at least 95000.
  m.dateien["/sys/class/thermal/thermal_zone0/trip_point_0_type"] = "active\n";
  m.dateien["/sys/class/thermal/thermal_zone0/trip_point_0_temp"] = "50000\n";
  m.dateien["/sys/class/thermal/thermal_zone0/trip_point_1_type"] = "passive\n";
  m.dateien["/sys/class/thermal/thermal_zone0/trip_point_1_temp"] = "95000\n";
  m.last = 2.5;
  // Comparing the whole list fixes the order of the hints too: battery, power saving, heat, load.
  EXPECT_EQ(tempo_maschine::zustand(m.quelle()),
            (std::vector<std::string>{akku, sparen, warm, "Andere Programme rechneten gerade mit, Last 2,5."}));

  // Mains power, a balanced profile, a zone below its passive point (an active fan point passed counts not).
  m.dateien["/sys/class/power_supply/AC/online"] = "1\n";
  m.dateien["/sys/firmware/acpi/platform_profile"] = "balanced\n";
  m.dateien["/sys/class/thermal/thermal_zone0/temp"] = "60000\n";
  m.last = std::nullopt;  // a failing load call counts as 0
  EXPECT_TRUE(tempo_maschine::zustand(m.quelle()).empty());
}

// The hint is a German sentence: its load has a decimal comma in every locale.
TEST(TempoMaschine, LoadHintAboveAQuarterOfTheCoresWrittenWithADecimalCommaInAnyLocale) {
  for (const char* ort : {"de_DE.UTF-8", "C.UTF-8", "en_US.UTF-8"}) {
    std::setlocale(LC_ALL, ort);
    Maschine m;
    m.kerne = 8;
    // Exactly a quarter of the 8 cores: the comparison is strict, so no hint comes until the load
    // is above it.
    m.last = 2.0;
    EXPECT_TRUE(tempo_maschine::zustand(m.quelle()).empty()) << ort;
    m.last = 2.1;
    EXPECT_EQ(tempo_maschine::zustand(m.quelle()),
              std::vector<std::string>{"Andere Programme rechneten gerade mit, Last 2,1."}) << ort;
    m.last = 15.4;
    EXPECT_EQ(tempo_maschine::zustand(m.quelle()),
              std::vector<std::string>{"Andere Programme rechneten gerade mit, Last 15,4."}) << ort;
    // The number is rounded, not cut off: 57.16 becomes "57,2".
    m.last = 57.16;
    EXPECT_EQ(tempo_maschine::zustand(m.quelle()),
              std::vector<std::string>{"Andere Programme rechneten gerade mit, Last 57,2."}) << ort;
  }
  // The locale belongs to the whole process; going back to "C", in which a program starts, keeps
  // later tests from running in the loop's last one.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
