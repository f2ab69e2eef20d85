// The report's files: written into a fixed temporary folder, copied where the user chooses, attached to an
// e-mail to the maker.
#include <glib.h>

#include "plattform/atomar.h"
#include "plattform/marke.h"
#include "plattform/ordner.h"
#include "tempo/tempo.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_texte.h"

namespace fs = std::filesystem;

std::optional<std::vector<fs::path>> Tempo::berichtDateien() {
  if (!bericht_) return std::nullopt;
  std::error_code fehler;
  fs::path tmp = fs::temp_directory_path(fehler);
  if (fehler) tmp = g_get_tmp_dir();
  const fs::path ordner = tmp / "PhasenhofTempo";
  plattform::ordnerAnlegen(ordner);
  const std::string stamm = tempo_texte::dateiStamm(*bericht_);
  const fs::path html = ordner / (stamm + ".html");
  const fs::path json = ordner / (stamm + ".json");
  const std::optional<std::string> text = tempo_json::text(*bericht_);
  if (plattform::schreibeAtomar(html, Tempo::html(*bericht_)) || !text || plattform::schreibeAtomar(json, *text)) {
    setzeMeldung("Der Bericht ließ sich nicht schreiben.");
    return std::nullopt;
  }
  return std::vector<fs::path>{html, json};
}

void Tempo::berichtSichern() {
  const std::optional<std::vector<fs::path>> dateien = berichtDateien();
  if (!dateien || !ordnerWaehler_) return;
  ordnerWaehler_([dateien = *dateien, lebt = std::weak_ptr<Lebt>(lebt_)](const fs::path& ordner) {
    std::vector<fs::path> ziele;
    for (const fs::path& d : dateien) {
      const fs::path ziel = ordner / d.filename();
      std::error_code fehler;
      fs::remove(ziel, fehler);
      fs::copy_file(d, ziel, fehler);
      ziele.push_back(ziel);
    }
    std::shared_ptr<Lebt> l = lebt.lock();
    if (l && l->tempo->zeiger_) l->tempo->zeiger_(ziele);
  });
}

void Tempo::anTannwerft() {
  if (!bericht_) return;
  const std::optional<std::vector<fs::path>> dateien = berichtDateien();
  if (!dateien) return;
  gchar* gefunden = g_find_program_in_path("xdg-email");
  if (!gefunden) {
    setzeMeldung(tempo_texte::keinMailProgramm());
    return;
  }
  std::vector<std::string> argumente = {gefunden,
                                        "--subject",
                                        tempo_texte::mailBetreff(*bericht_),
                                        "--body",
                                        tempo_texte::mailText(*bericht_),
                                        "--attach",
                                        (*dateien)[0].string(),
                                        "--attach",
                                        (*dateien)[1].string(),
                                        std::string(marke::kontakt)};
  g_free(gefunden);
  std::vector<char*> argv;
  for (std::string& a : argumente) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Started on its own (not in a process group that is killed at the end): the mail program it opens
  // outlives it. Its exit status arrives on the main loop.
  GPid kind = 0;
  const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                     G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &kind, nullptr)) {
    setzeMeldung(tempo_texte::mailNichtGeoeffnet());
    return;
  }
  auto* lebt = new std::weak_ptr<Lebt>(lebt_);
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, kind,
      [](GPid pid, gint status, gpointer daten) {
        g_spawn_close_pid(pid);
        const auto* l = static_cast<std::weak_ptr<Lebt>*>(daten);
        std::shared_ptr<Lebt> tempo = l->lock();
        if (tempo && !g_spawn_check_wait_status(status, nullptr)) tempo->tempo->setzeMeldung(tempo_texte::mailNichtGeoeffnet());
      },
      lebt, [](gpointer daten) { delete static_cast<std::weak_ptr<Lebt>*>(daten); });
}
