// Page harness of the window tests: the main window's real web view under Xvfb with one page loaded,
// script evaluated in it, its DOM read, waits on what it shows, and a snapshot of the whole page saved as
// PNG into <build>/gui-bilder/. Tests only; everything runs on the test's main thread.
#pragma once

#include <filesystem>
#include <string>

#include <gdk/gdk.h>
#include <nlohmann/json.hpp>

#include "gui_testhilfe.h"

namespace gui {

struct Seite : Hauptfenster {
  // Loads `uri` in the main window's view and waits until it has loaded.
  bool oeffne(const std::string& uri) {
    webkit_web_view_load_uri(web, uri.c_str());
    return warteBis([&] { return webkit_web_view_get_uri(web) && uri == webkit_web_view_get_uri(web); }) &&
           geladen(web);
  }

  // Runs `koerper` as the body of an async function; the result as JSON, null when the script failed.
  nlohmann::json wert(const std::string& koerper, int ms = 45000) {
    const Ergebnis r = js(web, koerper, ms);
    if (!r.ok || r.text == "undefined") return nullptr;
    return nlohmann::json::parse(r.text, nullptr, false);
  }

  // Runs `skript` (statements); answers whether it ran without an exception.
  bool tue(const std::string& skript) { return js(web, skript + "\nreturn true;").ok; }

  // The text of the first element matching the CSS selector; empty when there is none.
  std::string text(const std::string& selektor) {
    const nlohmann::json t = wert("const e = document.querySelector(" + nlohmann::json(selektor).dump() +
                                  "); return e ? e.textContent : '';");
    return t.is_string() ? t.get<std::string>() : "";
  }

  // How many elements match the CSS selector.
  int anzahl(const std::string& selektor) {
    const nlohmann::json n = wert("return document.querySelectorAll(" + nlohmann::json(selektor).dump() + ").length;");
    return n.is_number() ? n.get<int>() : -1;
  }

  // Waits until the element's text holds `teil`.
  bool warteAufText(const std::string& selektor, const std::string& teil, int ms = 60000) {
    return warteBis([&] { return text(selektor).find(teil) != std::string::npos; }, ms);
  }

  // A snapshot of the whole page as the view renders it, saved as <build>/gui-bilder/<name>.png; empty
  // path when the view gave none.
  std::filesystem::path schnappschuss(const std::string& name, int ms = 45000) {
    struct Stand {
      bool fertig = false;
      GdkTexture* bild = nullptr;
    } stand;
    webkit_web_view_get_snapshot(
        web, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* quelle, GAsyncResult* res, gpointer daten) {
          auto* s = static_cast<Stand*>(daten);
          s->bild = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(quelle), res, nullptr);
          s->fertig = true;
        },
        &stand);
    if (!warteBis([&] { return stand.fertig; }, ms) || stand.bild == nullptr) return {};
    const std::filesystem::path ordner = std::filesystem::path(PH_BUILD_ROOT) / "gui-bilder";
    std::filesystem::create_directories(ordner);
    const std::filesystem::path datei = ordner / (name + ".png");
    const bool gespeichert = gdk_texture_save_to_png(stand.bild, datei.c_str());
    g_object_unref(stand.bild);
    return gespeichert ? datei : std::filesystem::path();
  }
};

}  // namespace gui
