#include "profi/verlauf_ablage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_set>

#include "plattform/atomar.h"
#include "plattform/atomar_name.h"
#include "plattform/atomar_reste.h"
#include "plattform/dateien.h"
#include "plattform/fehlergrund.h"
#include "plattform/ordner.h"
#include "plattform/unlesbar.h"
#include "profi/lauf_json.h"
#include "profi/zahlform.h"

namespace VerlaufAblage {
namespace {

// A run file's name as the history writes it: "<ID>.json", the id in its own spelling.
bool istLaufName(std::string_view name) {
  if (!name.ends_with(".json")) return false;
  const std::string kennung(name.substr(0, name.size() - 5));
  const std::optional<plattform::Uuid> id = plattform::Uuid::aus(kennung);
  return id && id->text() == kennung;
}

// A run's name in the atomic writer's temporary name: the temporary file of a run's write. Nothing else that
// merely looks hidden is ours to remove.
bool istTempDatei(const std::string& name) {
  const std::optional<std::string> ziel = plattform::atomar_name::zielname(name);
  return ziel && istLaufName(*ziel);
}

bool istLaufDatei(const std::string& name) {
  // The extension exactly "json": "X.JSON" and the hidden ".json" are no run files.
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

// A run file that cannot be read is told once per process, with why; it stays where it is (it may be a
// newer version's, or the user's to mend).
void unlesbareMelden(const std::filesystem::path& o, const std::vector<std::pair<std::string, std::string>>& kaputt) {
  static std::mutex lock;
  static std::set<std::filesystem::path> gemeldet;
  std::vector<std::pair<std::string, std::string>> neu;
  {
    std::lock_guard halt(lock);
    for (const auto& [name, grund] : kaputt) {
      if (gemeldet.insert(o / name).second) neu.emplace_back(name, grund);
    }
  }
  if (neu.empty()) return;
  if (neu.size() == 1) {
    plattform::unlesbar::melden("„" + neu[0].first + "“ im Verlauf ließ sich nicht lesen (" + neu[0].second +
                                "); der Lauf fehlt in der Liste. Phasenhof lässt die Datei unverändert, wo sie ist: "
                                "in „" + o.string() + "“.");
    return;
  }
  constexpr size_t kGenannt = 10;
  std::string liste;
  for (size_t i = 0; i < neu.size() && i < kGenannt; ++i)
    liste += (i == 0 ? "„" : ", „") + neu[i].first + "“ (" + neu[i].second + ")";
  if (neu.size() > kGenannt) liste += " und " + std::to_string(neu.size() - kGenannt) + " weitere";
  plattform::unlesbar::melden(std::to_string(neu.size()) + " Dateien im Verlauf ließen sich nicht lesen: " + liste +
                              "; ihre Läufe fehlen in der Liste. Phasenhof lässt die Dateien unverändert, wo sie "
                              "sind: in „" + o.string() + "“.");
}

// Why the run file `datei` was not loaded, when that is worth telling: a regular file that cannot be read or
// holds no run, or an entry whose kind cannot even be looked at (a loop of links, a target that may not be
// entered). Nothing for a folder, a device or a FIFO under a run's name, which the history never wrote, and
// for a link whose target is missing, which holds no run yet.
std::optional<std::string> warumNichtGeladen(const std::filesystem::path& datei, bool gelesen) {
  std::error_code fehler;
  const std::filesystem::file_status art = std::filesystem::status(datei, fehler);
  if (art.type() == std::filesystem::file_type::regular)
    return gelesen ? "kein gültiger Lauf" : plattform::unlesbar::lesegrund(datei, kHoechstens);
  if (art.type() == std::filesystem::file_type::none && fehler != std::errc::no_such_file_or_directory &&
      fehler != std::errc::not_a_directory)
    return plattform::fehlerGrund(fehler);
  return std::nullopt;
}

// A history folder that is there but cannot be read is told once per process, with the cause: its runs
// are missing from the list. (One that is not there holds none.)
void ordnerUnlesbarMelden(const std::filesystem::path& o) {
  std::error_code fehler;
  std::filesystem::directory_iterator probe(o, fehler);
  if (!fehler || fehler == std::errc::no_such_file_or_directory || fehler == std::errc::not_a_directory) return;
  static std::mutex lock;
  static std::set<std::filesystem::path> gemeldet;
  {
    std::lock_guard halt(lock);
    if (!gemeldet.insert(o).second) return;
  }
  plattform::unlesbar::melden("Der Verlauf in „" + o.string() + "“ ließ sich nicht lesen (" +
                              plattform::fehlerGrund(fehler) + "); die Läufe darin fehlen in der Liste.");
}

std::filesystem::path ordnerPfad() { return plattform::datenOrdner() / "Verlauf"; }

// Whether `inhalt` holds the text of `kennung` in either case, as a run file holding that id must: the
// cheap test before a file of another name is read as a run.
bool nenntKennung(std::string_view inhalt, std::string_view kennung) {
  const auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(inhalt.begin(), inhalt.end(), kennung.begin(), kennung.end(),
                     [&](char a, char b) { return klein(a) == klein(b); }) != inhalt.end();
}

}  // namespace

std::filesystem::path ordner() {
  std::filesystem::path o = ordnerPfad();
  plattform::ordnerAnlegen(o);
  return o;
}

std::vector<Lauf> laden() {
  const std::filesystem::path o = ordner();
  ordnerUnlesbarMelden(o);
  std::vector<Lauf> laeufe;
  std::unordered_set<plattform::Uuid> gesehen;
  std::vector<std::pair<std::string, std::string>> kaputt;
  for (const std::string& name : plattform::eintraege(o)) {
    if (istTempDatei(name)) {
      plattform::entferneAtomarRest(o / name);
      continue;
    }
    if (!istLaufDatei(name)) continue;
    const std::optional<std::string> inhalt = plattform::liesDatei(o / name, kHoechstens);
    std::optional<Lauf> lauf;
    if (inhalt) lauf = lauf_json::lesenText(*inhalt);
    if (!lauf) {
      if (std::optional<std::string> grund = warumNichtGeladen(o / name, inhalt.has_value()))
        kaputt.emplace_back(name, std::move(*grund));
      continue;
    }
    if (!gesehen.insert(lauf->id).second) continue;
    laeufe.push_back(std::move(*lauf));
  }
  unlesbareMelden(o, kaputt);
  std::stable_sort(laeufe.begin(), laeufe.end(), [](const Lauf& a, const Lauf& b) { return a.datum > b.datum; });
  return laeufe;
}

bool sichern(const Lauf& lauf) { return !sichernMitGrund(lauf); }

std::optional<std::string> sichernMitGrund(const Lauf& lauf) {
  const std::filesystem::path datei = ordnerPfad() / (lauf.id.text() + ".json");
  const auto nicht = [&](const std::string& grund) { return "„" + datei.string() + "“ (" + grund + ")."; };
  const std::optional<nlohmann::json> o = lauf_json::schreiben(lauf);
  if (!o) return nicht("der Lauf enthält eine Zahl, die nicht endlich ist");
  const std::string inhalt = o->dump();
  // What laden() would not read is not written.
  if (inhalt.size() > kHoechstens) {
    // In tenths of a megabyte, the size rounded up and the limit down, so that the two never read alike.
    const Zahlform& z = Zahlform::nutzer();
    return nicht("sie wäre " + z.dezimal(std::ceil(static_cast<double>(inhalt.size()) / 1e5) / 10, 1) +
                 " MB groß; der Verlauf fasst höchstens " +
                 z.dezimal(std::floor(static_cast<double>(kHoechstens) / 1e5) / 10, 1) + " MB je Lauf");
  }
  std::optional<std::string> grund = plattform::ordnerAnlegenFuer(datei);
  if (!grund) grund = plattform::schreibeAtomar(datei, inhalt);
  if (grund) return nicht(*grund);
  return std::nullopt;
}

std::optional<std::string> entfernen(const plattform::Uuid& id, std::vector<EntfernteDatei>* weg) {
  const std::filesystem::path o = ordner();
  const std::string eigener = id.text() + ".json";
  std::vector<std::pair<std::filesystem::path, std::string>> geblieben;
  bool entfernt = false;
  // Removes one entry; what is not there (also where a part of the path is no folder) is gone already, and
  // a folder under a run's name was never one of the history's files.
  // `inhalt`: the bytes read before, kept for an undo.
  const auto wegDamit = [&](const std::filesystem::path& datei, std::optional<std::string> inhalt) {
    struct stat st {};
    if (::lstat(datei.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    if (S_ISDIR(st.st_mode)) return;
    if (::unlink(datei.c_str()) == 0) {
      entfernt = true;
      if (weg && inhalt) weg->push_back({datei, std::move(*inhalt)});
      return;
    }
    if (errno == ENOENT) return;
    geblieben.emplace_back(datei, plattform::fehlerGrund(errno));
  };
  // Any other run file that holds this run (one a person renamed or copied) would bring it back. These go
  // first: while one of them stays, so does the run's own file, which holds its newest version.
  std::vector<std::string> namen;
  std::error_code fehler;
  for (std::filesystem::directory_iterator it(o, fehler), ende; !fehler && it != ende; it.increment(fehler))
    namen.push_back(it->path().filename().string());
  if (fehler && fehler != std::errc::no_such_file_or_directory && fehler != std::errc::not_a_directory)
    geblieben.emplace_back(o, plattform::fehlerGrund(fehler));
  for (const std::string& name : namen) {
    if (name == eigener || !istLaufDatei(name)) continue;
    std::optional<std::string> inhalt = plattform::liesDatei(o / name, kHoechstens);
    if (!inhalt || !nenntKennung(*inhalt, id.text())) continue;
    std::optional<Lauf> lauf = lauf_json::lesenText(*inhalt);
    if (lauf && lauf->id == id) wegDamit(o / name, std::move(inhalt));
  }
  if (geblieben.empty()) wegDamit(o / eigener, weg ? plattform::liesDatei(o / eigener, kHoechstens) : std::nullopt);
  if (entfernt) {
    // Flushed, so that what went stays gone after a power cut too.
    const int ordnerFd = ::open(o.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ordnerFd >= 0) {
      ::fsync(ordnerFd);
      ::close(ordnerFd);
    }
  }
  if (geblieben.empty()) return std::nullopt;
  std::string text;
  for (const auto& [pfad, grund] : geblieben) text += (text.empty() ? "„" : ", „") + pfad.string() + "“ (" + grund + ")";
  return text + ".";
}

std::optional<std::string> zurueckschreiben(const EntfernteDatei& datei) {
  std::optional<std::string> grund = plattform::ordnerAnlegenFuer(datei.pfad);
  if (!grund) grund = plattform::schreibeAtomar(datei.pfad, datei.inhalt);
  if (grund) return "„" + datei.pfad.string() + "“ (" + *grund + ").";
  return std::nullopt;
}

namespace {

// A run file's name, or that of a copy of one kept aside because it could not be read.
bool istEigenerName(std::string_view name) {
  if (istLaufName(name)) return true;
  const size_t mitte = name.find(".unlesbar-");
  return mitte != std::string_view::npos && istLaufName(name.substr(0, mitte)) &&
         plattform::unlesbar::istKopieVon(name, name.substr(0, mitte));
}

}  // namespace

std::vector<plattform::Geblieben> allesLoeschen() { return plattform::entferneEigenes(ordnerPfad(), istEigenerName); }

}  // namespace VerlaufAblage
