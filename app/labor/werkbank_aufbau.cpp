/*
 * Checks a requested setup and has steinaufbau translate it. pruefe copies the accepted places and
 * forced values out of the request into a Geprueft and throws ZuzazidFehler at the first thing it
 * refuses. uebersetze then writes the places to a temporary file, passes the forced values as
 * arguments and returns the program's document. It does no checking of its own, so its input
 * should have gone through pruefe first.
 */
#include "labor/werkbank_aufbau.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include "labor/werkbank_katalog.h"
#include "labor/zuzazid_fehler.h"
#include "labor/zuzazid_zahlen.h"
#include "labor/zuzazid_zahltext.h"
#include "plattform/eigener_temporaerordner.h"
#include "plattform/fehlergrund.h"
#include "plattform/ordner.h"
#include "plattform/uuid.h"

namespace Werkbank {
namespace {

// A JSON number (not a Boolean) of magnitude below 1e12.
std::optional<double> zahlNachRegel(const nlohmann::json& wert) {
  const auto x = zuzazid::zahl(wert);
  // Written as a negated "less than" so that NaN, for which the comparison is false, is refused
  // too. 999999999999 passes, 1e12 does not.
  if (!x || !(std::fabs(*x) < 1e12)) return std::nullopt;
  return x;
}

// The setup file, made new with only the user's own permissions in the user's own temporary folder
// (plattform/eigener_temporaerordner.h), and removed when the translation ends, however it ends. A file that
// cannot be made or written is the application's failure, named with its path, cause and a way out; so is a
// user without a temporary folder of their own, where another user could replace the file before steinaufbau
// reads it.
class Aufbaudatei {
 public:
  explicit Aufbaudatei(const std::string& inhalt) : Aufbaudatei(inhalt, plattform::eigenerTemporaerOrdner()) {}
  // Without a usable folder the path is built from the rejected one, so that the message can still
  // name a file.
  Aufbaudatei(const std::string& inhalt, const plattform::EigenerTemporaerOrdner& basis)
      : pfad_((basis.pfad.empty() ? basis.abgelehnt : basis.pfad) /
              ("werkbank-" + plattform::Uuid::neu().text() + ".json")) {
    // The user can start the workbench with another temporary folder.
    if (basis.pfad.empty()) scheitern("anlegen", basis.grund, basis.ausweg);
    // Fetched before the file is opened, so no other call comes between a failing open and the
    // reading of errno.
    const std::string ausweg = plattform::andererTemporaerOrdner(basis.pfad);
    // O_EXCL makes an existing name an error instead of reusing that file. The mode is given at
    // creation, so there is no moment with wider permissions, and O_CLOEXEC keeps the descriptor
    // out of started programs.
    const int fd = ::open(pfad_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) scheitern("anlegen", errno, ausweg);
    // Set after open has succeeded; until then the name may belong to someone else's file, which
    // must not be deleted.
    angelegt_ = true;
    size_t geschrieben = 0;
    // write may take less than it was offered, so the loop goes on from the count reached. An
    // interrupted call is repeated, and a result of 0, which sets no errno, is reported as EIO.
    while (geschrieben < inhalt.size()) {
      const ssize_t n = ::write(fd, inhalt.data() + geschrieben, inhalt.size() - geschrieben);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Saved first because close may change errno.
        const int nummer = n < 0 ? errno : EIO;
        ::close(fd);
        scheitern("schreiben", nummer, ausweg);
      }
      geschrieben += static_cast<size_t>(n);
    }
    // A late write error can surface here. An interrupted close is not repeated, since the
    // descriptor may already be released and its number reused.
    if (::close(fd) != 0 && errno != EINTR) scheitern("schreiben", errno, ausweg);
  }
  ~Aufbaudatei() {
    if (angelegt_) ::unlink(pfad_.c_str());
  }
  // A copy would delete the same file a second time, possibly while the other object still needs
  // it.
  Aufbaudatei(const Aufbaudatei&) = delete;
  Aufbaudatei& operator=(const Aufbaudatei&) = delete;
  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  [[noreturn]] void scheitern(const char* tun, int nummer, const std::string& ausweg = "") {
    scheitern(tun, plattform::grundHinterVerweis(pfad_, pfad_.parent_path(), plattform::fehlerGrund(nummer)), ausweg);
  }
  // `ausweg`: a sentence that says what the user can do about it.
  [[noreturn]] void scheitern(const char* tun, const std::string& grund, const std::string& ausweg = "") {
    // When the constructor throws, the destructor does not run, so a half-written file has to be
    // removed here.
    if (angelegt_) ::unlink(pfad_.c_str());
    angelegt_ = false;
    throw ZuzazidFehler("Die Aufbaudatei „" + pfad_.string() + "“ ließ sich nicht " + tun + " (" + grund + ")." +
                            (ausweg.empty() ? "" : " " + ausweg),
                        500);
  }

  std::filesystem::path pfad_;
  bool angelegt_ = false;
};

}  // namespace

bool istKennung(const std::string& text) {
  // The test for empty text is needed because all_of is true for an empty range. The ranges are
  // spelled out, so the locale has no influence.
  return !text.empty() && text.size() <= 60 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool istWertname(const std::string& text) {
  return !text.empty() && text.size() <= 40 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A "plaetze" or "setze" that is missing or no object counts as not given: {"plaetze": 5} passes
// with an empty result.
Geprueft pruefe(const nlohmann::json& anfrage, const std::filesystem::path& wurzel) {
  const nlohmann::json teile = katalog(wurzel);
  Geprueft g;
  const auto plaetze = anfrage.find("plaetze");
  if (plaetze != anfrage.end() && plaetze->is_object()) {
    for (const auto& [platz, inhalt] : plaetze->items()) {
      if (!istPlatz(platz) || !inhalt.is_object()) throw ZuzazidFehler("unbekannter Platz: " + platz);
      const auto teil = inhalt.find("teil");
      // The form is checked before the catalogue is asked, and the type before get, which would
      // throw a JSON error instead of the page's text.
      if (teil == inhalt.end() || !teil->is_string() || !istKennung(teil->get<std::string>()) ||
          !teile.contains(teil->get<std::string>())) {
        throw ZuzazidFehler("unbekanntes Bauteil auf " + platz);
      }
      // Built anew from checked members instead of copying the request's object.
      nlohmann::json angenommen = {{"teil", *teil}};
      for (const auto& [name, wert] : inhalt.items()) {
        if (name == "teil") continue;
        const auto x = zahlNachRegel(wert);
        if (!istWertname(name) || !x) throw ZuzazidFehler("ungültiger Wert: " + platz + "." + name);
        // Stored as a double, so a 12 in the request goes on as 12.0.
        angenommen[name] = *x;
      }
      g.plaetze[platz] = std::move(angenommen);
    }
  }
  const auto setze = anfrage.find("setze");
  if (setze != anfrage.end() && setze->is_object()) {
    // The object's members come sorted by name already.
    for (const auto& [name, wert] : setze->items()) {
      std::vector<std::string> stuecke;
      size_t anfang = 0;
      // Splits at dots and drops empty pieces. "magnet..abstand_mm" has dots at 6 and 7: the piece
      // 0 to 6 is kept, the one at 7 is empty, and the rest from 8 to 18 is kept, leaving two
      // pieces. The next start, 19, ends the loop.
      while (anfang <= name.size()) {
        size_t punkt = name.find('.', anfang);
        if (punkt == std::string::npos) punkt = name.size();
        if (punkt > anfang) stuecke.push_back(name.substr(anfang, punkt - anfang));
        anfang = punkt + 1;
      }
      const auto x = zahlNachRegel(wert);
      if (stuecke.size() != 2 || !istPlatz(stuecke[0]) || !istWertname(stuecke[1]) || !x) {
        throw ZuzazidFehler("ungültiger Wert: " + name);
      }
      // The name goes on as written, extra dots included. Its place need not occur in "plaetze".
      g.setze.emplace_back(name, *x);
    }
  }
  return g;
}

nlohmann::json uebersetze(const nlohmann::json& plaetze, const std::vector<std::pair<std::string, double>>& setze,
                          const std::string& messung, const Tisch& tisch) {
  // This local must outlive the program call below: its destructor deletes the file that
  // steinaufbau reads.
  const Aufbaudatei datei(nlohmann::json{{"name", "Werkbank"}, {"plaetze", plaetze}}.dump());
  std::vector<std::string> argumente = {Zuzazidlabor::datei("zuzazid/katalog", tisch.wurzel).string(),
                                        datei.pfad().string(), "--messung", messung, "--threads", tisch.threads};
  for (const auto& [name, wert] : setze) {
    argumente.push_back("--setze");
    // Gives arguments such as "magnet.abstand_mm=12.0".
    argumente.push_back(name + "=" + zuzazid::auftragsZahl(wert));
  }
  return tisch.programme->programm("steinaufbau", argumente);
}

}  // namespace Werkbank
