#include "shell/zuletzt_verwendet.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

#include "plattform/atomar.h"
#include "plattform/unlesbar.h"

namespace zuletzt_verwendet {

namespace {

// The list holds a few hundred entries; far more is not the desktop's list.
constexpr size_t kHoechstens = 64u << 20;

}  // namespace

std::vector<plattform::Geblieben> vergessen() {
  const char* wir = g_get_application_name();
  GtkRecentManager* verwalter = gtk_recent_manager_get_default();
  gchar* datei = nullptr;
  g_object_get(verwalter, "filename", &datei, nullptr);
  const std::filesystem::path pfad = datei ? datei : "";
  g_free(datei);
  std::vector<plattform::Geblieben> geblieben;
  if (wir == nullptr || pfad.empty()) return geblieben;

  // The process's copy first, the same way: GTK writes it back a moment after any change, and an entry of
  // ours still in it would come back with that write. (An entry another application added too is added
  // again for that one alone, with its command.)
  GList* eintraege = gtk_recent_manager_get_items(verwalter);
  for (GList* e = eintraege; e; e = e->next) {
    auto* info = static_cast<GtkRecentInfo*>(e->data);
    if (!gtk_recent_info_has_application(info, wir)) continue;
    const char* uri = gtk_recent_info_get_uri(info);
    gtk_recent_manager_remove_item(verwalter, uri, nullptr);
    gsize anzahl = 0;
    gchar** apps = gtk_recent_info_get_applications(info, &anzahl);
    for (gsize i = 0; i < anzahl; ++i) {
      const char* befehl = nullptr;
      if (g_strcmp0(apps[i], wir) == 0 ||
          !gtk_recent_info_get_application_info(info, apps[i], &befehl, nullptr, nullptr))
        continue;
      gsize gruppen = 0;
      gchar** gruppenNamen = gtk_recent_info_get_groups(info, &gruppen);
      GtkRecentData daten{};
      daten.description = const_cast<char*>(gtk_recent_info_get_description(info));
      const char* art = gtk_recent_info_get_mime_type(info);
      daten.mime_type = const_cast<char*>(art ? art : "application/octet-stream");
      daten.app_name = apps[i];
      daten.app_exec = const_cast<char*>(befehl);
      daten.groups = gruppen ? gruppenNamen : nullptr;
      daten.is_private = gtk_recent_info_get_private_hint(info);
      gtk_recent_manager_add_full(verwalter, uri, &daten);
      g_strfreev(gruppenNamen);
    }
    g_strfreev(apps);
  }
  g_list_free_full(eintraege, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));

  // The file itself, now: GTK would write its copy only later, and could not say when that failed.
  if (plattform::unlesbar::nichtsDa(pfad)) return geblieben;
  const std::optional<std::string> bytes = plattform::liesDatei(pfad, kHoechstens);
  GBookmarkFile* liste = g_bookmark_file_new();
  if (!bytes || !g_bookmark_file_load_from_data(liste, bytes->data(), bytes->size(), nullptr)) {
    geblieben.push_back({pfad, bytes ? "Inhalt beschädigt" : plattform::unlesbar::lesegrund(pfad, kHoechstens)});
    g_bookmark_file_free(liste);
    return geblieben;
  }
  bool geaendert = false;
  gsize anzahl = 0;
  gchar** uris = g_bookmark_file_get_uris(liste, &anzahl);
  for (gsize i = 0; i < anzahl; ++i) {
    if (!g_bookmark_file_has_application(liste, uris[i], wir, nullptr)) continue;
    g_bookmark_file_remove_application(liste, uris[i], wir, nullptr);
    gsize andere = 0;
    g_strfreev(g_bookmark_file_get_applications(liste, uris[i], &andere, nullptr));
    if (andere == 0) g_bookmark_file_remove_item(liste, uris[i], nullptr);
    geaendert = true;
  }
  g_strfreev(uris);
  if (geaendert) {
    gsize laenge = 0;
    gchar* text = g_bookmark_file_to_data(liste, &laenge, nullptr);
    if (std::optional<std::string> grund = plattform::schreibeAtomar(pfad, std::string_view(text ? text : "", laenge)))
      geblieben.push_back({pfad, std::move(*grund)});
    g_free(text);
  }
  g_bookmark_file_free(liste);
  return geblieben;
}

}  // namespace zuletzt_verwendet
