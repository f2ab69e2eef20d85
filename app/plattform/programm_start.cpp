/*
 * Looks programs up on the search path and starts them through GLib without waiting for them. A
 * child watch on the default main context later reaps the child and tells the caller how it ended,
 * which happens only after a successful start.
 */
#include "plattform/programm_start.h"

#include <glib.h>

namespace plattform {

std::optional<std::string> imSuchpfad(const std::string& name) {
  gchar* gefunden = g_find_program_in_path(name.c_str());
  if (!gefunden) return std::nullopt;
  std::string pfad = gefunden;
  g_free(gefunden);
  return pfad;
}

bool programmStarten(const std::vector<std::string>& argumente, std::function<void(bool erfolgreich)> beiEnde) {
  if (argumente.empty()) return false;
  std::vector<std::string> kopie = argumente;
  std::vector<char*> argv;
  for (std::string& a : kopie) argv.push_back(a.data());
  argv.push_back(nullptr);
  GPid kind = 0;
  // Without G_SPAWN_DO_NOT_REAP_CHILD the watch below could not collect the exit status.
  const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                     G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &kind, nullptr)) return false;
  using Ende = std::function<void(bool)>;
  // The watch owns the heap copy of the callback, and the destroy function frees it when the
  // source goes.
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, kind,
      [](GPid pid, gint status, gpointer daten) {
        g_spawn_close_pid(pid);
        const auto* ende = static_cast<Ende*>(daten);
        if (*ende) (*ende)(g_spawn_check_wait_status(status, nullptr));
      },
      new Ende(std::move(beiEnde)), [](gpointer daten) { delete static_cast<Ende*>(daten); });
  return true;
}

}  // namespace plattform
