// The command-line link and the search path it has to be on.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>


#include "dienste/einrichten.h"
#include "dienste/einrichten_texte.h"
#include "plattform/fehlergrund.h"
#include "plattform/kindprozess.h"
#include "plattform/ressourcen.h"

namespace fs = std::filesystem;

namespace {

// A folder can pass the execute check too, so the type is tested first. stat follows symbolic
// links: a link to an executable file counts.
bool ausfuehrbareDatei(const fs::path& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(pfad.c_str(), X_OK) == 0;
}

// The destination stored in a symbolic link, or nothing when the path is no symbolic link.
std::optional<std::string> linkZiel(const fs::path& link) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  std::error_code fehler;
  const fs::path ziel = fs::read_symlink(link, fehler);
  // A link whose destination cannot be read still answers a value, since nullopt would make
  // kommandozeileEinrichten treat the name as taken by a foreign file.
  if (fehler) return std::string();
  return ziel.string();
}

// Splits at ":" and drops empty pieces: ":/a::/b" gives "/a" and "/b".
std::vector<std::string> teilen(const std::string& text) {
  std::vector<std::string> teile;
  size_t anfang = 0;
  while (anfang <= text.size()) {
    const size_t ende = std::min(text.find(':', anfang), text.size());
    if (ende > anfang) teile.push_back(text.substr(anfang, ende - anfang));
    // For the last piece `ende` is the text's size, so this goes one past it and ends the loop.
    anfang = ende + 1;
  }
  return teile;
}

}  // namespace

Einrichten::Orte Einrichten::Orte::diese() {
  // The two ".." are resolved as text, so they do not end up in the link target that
  // kommandozeileEinrichten stores and compares.
  return {(plattform::ressourcenOrdner() / ".." / "..").lexically_normal()};
}

Einrichten::LinkOrte Einrichten::LinkOrte::fuer(const fs::path& heim) {
  return {{"/usr/local/bin"}, heim / ".local" / "bin"};
}

bool Einrichten::nichtInstalliert() { return nichtInstalliert(Orte::diese().wurzel); }

bool Einrichten::nichtInstalliert(const fs::path& wurzel) {
  // Normalised before the search, so "/tmp/a/../.mount_b/c" is judged as "/tmp/.mount_b/c". The
  // media folders count only at the start of the path: "/opt/media/x" is no mounted image.
  const std::string pfad = wurzel.lexically_normal().string();
  return pfad.find("/.mount_") != std::string::npos || pfad.starts_with("/media/") || pfad.starts_with("/run/media/");
}

std::optional<Einrichten::Meldung> Einrichten::installationsHinweis(const Orte& orte) {
  if (nichtInstalliert(orte.wurzel)) return einrichten_texte::nichtInstalliert();
  return std::nullopt;
}

std::string Einrichten::loginShell() {
  std::vector<char> puffer(16384);
  passwd eintrag{};
  passwd* gefunden = nullptr;
  // The entry's strings lie in `puffer`, so the shell is copied into the returned string before
  // the buffer goes. An empty shell field falls through to $SHELL.
  if (::getpwuid_r(::getuid(), &eintrag, puffer.data(), puffer.size(), &gefunden) == 0 && gefunden != nullptr &&
      gefunden->pw_shell != nullptr && gefunden->pw_shell[0] != '\0')
    return gefunden->pw_shell;
  const char* umgebung = std::getenv("SHELL");
  if (umgebung != nullptr && umgebung[0] != '\0') return umgebung;
  return "/bin/sh";
}

std::vector<std::string> Einrichten::shellPfad(const std::string& shell, std::chrono::milliseconds grenze) {
  // printf adds no line break, so the path is the last line even when start files print before it;
  // pfadLesen relies on that.
  const plattform::KindLauf lauf =
      plattform::kindAusfuehren(shell, {"-l", "-i", "-c", "printf '%s' \"$PATH\""}, grenze);
  if (!lauf.gestartet || lauf.zeitUeberschritten) return {};
  return pfadLesen(lauf.ausgabe);
}

std::vector<std::string> Einrichten::pfadLesen(const std::string& ausgabe) {
  std::string text = ausgabe;
  // Trailing white space goes first, so the last line break left is the one before the path:
  // "Hallo\n/a:/b\n" leaves "/a:/b". Blank output gives an empty list.
  const size_t ende = text.find_last_not_of(" \t\r\n");
  text = ende == std::string::npos ? std::string() : text.substr(0, ende + 1);
  const size_t zeile = text.find_last_of('\n');
  if (zeile != std::string::npos) text = text.substr(zeile + 1);
  const size_t anfang = text.find_first_not_of(" \t\r");
  return teilen(anfang == std::string::npos ? std::string() : text.substr(anfang));
}

std::vector<std::string> Einrichten::suchpfad() {
  std::vector<std::string> pfad = shellPfad();
  const char* eigener = std::getenv("PATH");
  // Entries found in both paths stay twice, which does no harm to the lookup in
  // kommandozeileEinrichten.
  for (std::string& teil : teilen(eigener != nullptr ? eigener : "")) pfad.push_back(std::move(teil));
  return pfad;
}

Einrichten::Meldung Einrichten::kommandozeileEinrichten(const Orte& orte, const LinkOrte& linkOrte,
                                                       const std::function<std::vector<std::string>()>& suchpfad,
                                                       const std::string& shell) {
  // Both checks come before the first change to the disk, so a refused setup leaves no folder or
  // link behind.
  if (auto hinweis = installationsHinweis(orte)) return *hinweis;
  const fs::path ziel = orte.cli();
  if (!ausfuehrbareDatei(ziel)) return einrichten_texte::cliFehlt();

  fs::path ordner = linkOrte.eigener;
  bool systemOrdner = false;
  for (const fs::path& kandidat : linkOrte.system) {
    // A missing folder fails this check as well and is passed over; the first writable one wins.
    if (::access(kandidat.c_str(), W_OK) == 0) {
      ordner = kandidat;
      systemOrdner = true;
      break;
    }
  }
  std::error_code ignoriert;
  fs::create_directories(ordner, ignoriert);

  const fs::path link = ordner / "phasenhof";
  // Three cases follow: a link to another destination is removed, a link to `ziel` is kept, and
  // anything else of that name ends the setup unchanged.
  const std::optional<std::string> bisher = linkZiel(link);
  if (bisher && *bisher != ziel.string()) {
    // A link from an earlier place of the application: replaced. A removal that fails shows below.
    fs::remove(link, ignoriert);
  } else if (!bisher) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) return einrichten_texte::schonBelegt(ordner.string());
  }
  // Read again after the removal: a correct link skips symlink, while an old link that could not
  // be removed makes symlink fail and so leads to the alert with its reason.
  if (linkZiel(link) != ziel.string()) {
    if (::symlink(ziel.c_str(), link.c_str()) != 0) return einrichten_texte::linkFehlgeschlagen(plattform::fehlerGrund(errno));
  }

  if (systemOrdner) return einrichten_texte::cliBereit(ordner.string());
  const std::vector<std::string> pfad = suchpfad();
  // Compared as text, so an entry "/home/x/.local/bin/" with a closing slash does not match and
  // the alert with the export line follows.
  if (std::find(pfad.begin(), pfad.end(), ordner.string()) != pfad.end()) return einrichten_texte::cliBereit(ordner.string());
  return einrichten_texte::cliNichtImSuchpfad(ordner.string(), shell);
}
