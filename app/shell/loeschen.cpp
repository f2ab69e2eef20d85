#include "shell/loeschen.h"

#include "profi/profi.h"
#include "profi/verlauf_ablage.h"
#include "shell/menue_dialog.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"

namespace loeschen {

namespace {

constexpr const char* kFrage = "Gespeicherte Angaben löschen?";
constexpr const char* kErklaerung =
    "Die App vergisst den Verlauf des Profi-Fensters, die letzte Tempo-Messung, die abgehakten Werkzeuge im "
    "Werkzeugkasten, die zuletzt gewählte Baustufe und alle anderen Angaben, die die Seiten auf diesem Rechner "
    "gemerkt haben. Gesicherte Dateien bleiben, wo du sie gespeichert hast.";

struct Nachher {
  Gtk::Window* ueber;
  WebKitWebView* web;
};

void seitenGeleert(GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
  auto* nachher = static_cast<Nachher*>(daten);
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(quelle), ergebnis, nullptr);
  webkit_web_view_reload(nachher->web);
  menue::alarm(nachher->ueber, "Gelöscht", "Die gemerkten Angaben sind entfernt.", {{"OK"}});
  g_object_unref(nachher->web);
  delete nachher;
}

}  // namespace

void gespeichertes() {
  VerlaufAblage::allesLoeschen();
  Profi::shared().allesVergessen();
  tempo_ablage::allesLoeschen();
  Tempo::shared().vergessen();
}

Gtk::MessageDialog* fragen(Gtk::Window* ueber, WebKitWebView* web) {
  return menue::alarm(ueber, kFrage, kErklaerung, {{"Löschen", true}, {"Abbrechen"}}, [ueber, web](int knopf) {
    if (knopf != 0) return;
    gespeichertes();
    WebKitWebsiteDataManager* daten =
        webkit_network_session_get_website_data_manager(webkit_web_view_get_network_session(web));
    g_object_ref(web);
    webkit_website_data_manager_clear(daten, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, seitenGeleert,
                                      new Nachher{ueber, web});
  });
}

}  // namespace loeschen
