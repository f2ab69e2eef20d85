/*
 * Empties the application's own stores first and the web view's storage last, then tells the user
 * what could not be removed. fragen asks and, once confirmed, gathers the failures of
 * gespeichertes and of the recently used list in one vector. That vector travels in a Nachher
 * through WebKit's asynchronous clearing to seitenGeleert, which adds WebKit's own failure,
 * reloads the page and shows the text bericht makes of it. A store that reports a failure does not
 * stop the others.
 */
#include "shell/loeschen.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "labor/messplatz.h"
#include "plattform/unlesbar.h"
#include "plattform/vorgaben.h"
#include "profi/profi.h"
#include "profi/verlauf_ablage.h"
#include "shell/menue_dialog.h"
#include "shell/zuletzt_verwendet.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_dateien.h"

namespace loeschen {

namespace {

constexpr const char* kFrage = "Gespeicherte Angaben löschen?";
constexpr const char* kErklaerung =
    "Die App vergisst den Verlauf des Profi-Fensters, die letzte Tempo-Messung, die abgehakten Werkzeuge im "
    "Werkzeugkasten, die zuletzt gewählte Baustufe und alle anderen Angaben, die die Seiten auf diesem Rechner "
    "gemerkt haben. Gesicherte Dateien bleiben, wo du sie gespeichert hast.";

// Paths named in the alert; the rest is counted.
constexpr size_t kGenannt = 10;

// Allocated in fragen and handed to WebKit as the callback's user data; seitenGeleert deletes it
// and gives back the reference on web that fragen took.
struct Nachher {
  Gtk::Window* ueber;
  WebKitWebView* web;
  std::vector<plattform::Geblieben> geblieben;
};

void seitenGeleert(GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
  auto* nachher = static_cast<Nachher*>(daten);
  auto* verwalter = WEBKIT_WEBSITE_DATA_MANAGER(quelle);
  GError* fehler = nullptr;
  if (!webkit_website_data_manager_clear_finish(verwalter, ergebnis, &fehler)) {
    const char* ort = webkit_website_data_manager_get_base_data_directory(verwalter);
    nachher->geblieben.push_back({ort ? ort : "Angaben der Seiten",
                                  std::string("die Seitenansicht meldet: ") + (fehler ? fehler->message : "?")});
    g_clear_error(&fehler);
  }
  // Reloaded on failure too, and after the clearing, so that the page starts from the emptied
  // storage and not from what it still holds in memory.
  webkit_web_view_reload(nachher->web);
  const auto [titel, text] = bericht(nachher->geblieben);
  menue::alarm(nachher->ueber, titel, text, {{"OK"}});
  g_object_unref(nachher->web);
  delete nachher;
}

}  // namespace

std::vector<plattform::Geblieben> gespeichertes() {
  std::vector<plattform::Geblieben> geblieben = VerlaufAblage::allesLoeschen();
  const std::optional<std::string> entwurfGrund = Profi::shared().allesVergessen();
  for (plattform::Geblieben& g : tempo_ablage::allesLoeschen()) geblieben.push_back(std::move(g));
  Tempo::shared().vergessen();
  // The measurement station's page shows its run, logbook and exchange log from the station's memory.
  if (Messplatz* platz = Messplatz::sharedFallsGemacht()) platz->vergessen();
  // The copies of the last measurement written for sharing.
  for (plattform::Geblieben& g : tempo_dateien::entfernen()) geblieben.push_back(std::move(g));
  // The settings file is named once, whichever store could not save it.
  const std::filesystem::path& vorgaben = plattform::Vorgaben::global().datei();
  // An earlier list may name the settings file already; the Pro model's cause is added just when
  // none does, so the alert does not show the path twice.
  const bool genannt = std::any_of(geblieben.begin(), geblieben.end(),
                                   [&](const plattform::Geblieben& g) { return g.pfad == vorgaben; });
  if (entwurfGrund && !genannt) geblieben.push_back({vorgaben, *entwurfGrund});
  // Copies of the settings file kept aside because it could not be read hold the same keys.
  for (plattform::Geblieben& g : plattform::unlesbar::kopienEntfernen(vorgaben)) geblieben.push_back(std::move(g));
  return geblieben;
}

std::pair<std::string, std::string> bericht(const std::vector<plattform::Geblieben>& geblieben) {
  if (geblieben.empty()) return {"Gelöscht", "Die gemerkten Angaben sind entfernt."};
  std::string text = "Dies ließ sich nicht löschen und bleibt:";
  for (size_t i = 0; i < geblieben.size() && i < kGenannt; ++i) {
    const plattform::Geblieben& g = geblieben[i];
    text += "\n„" + g.pfad.string() + "“ (" + g.grund + ")";
  }
  // With 12 paths the loop names 10 and this adds "und 2 weitere"; with exactly 10 nothing is
  // added.
  if (geblieben.size() > kGenannt) text += "\nund " + std::to_string(geblieben.size() - kGenannt) + " weitere";
  text += "\n\nDie übrigen gemerkten Angaben sind entfernt.";
  return {"Nicht alles gelöscht", text};
}

Gtk::MessageDialog* fragen(Gtk::Window* ueber, WebKitWebView* web) {
  return menue::alarm(ueber, kFrage, kErklaerung, {{"Löschen", true}, {"Abbrechen"}}, [ueber, web](int knopf) {
    // Buttons count from 0 in the order of the list above, so 0 is "Löschen"; any other value
    // leaves everything as it is.
    if (knopf != 0) return;
    std::vector<plattform::Geblieben> geblieben = gespeichertes();
    for (plattform::Geblieben& g : zuletzt_verwendet::vergessen()) geblieben.push_back(std::move(g));
    WebKitWebsiteDataManager* daten =
        webkit_network_session_get_website_data_manager(webkit_web_view_get_network_session(web));
    // The clearing ends later, on the main loop; the reference keeps the view alive until
    // seitenGeleert has reloaded it.
    g_object_ref(web);
    // A time span of 0 covers data of any age.
    webkit_website_data_manager_clear(daten, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, seitenGeleert,
                                      new Nachher{ueber, web, std::move(geblieben)});
  });
}

}  // namespace loeschen
