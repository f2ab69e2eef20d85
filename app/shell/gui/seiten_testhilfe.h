// Page harness of the window tests: the main window's real web view under Xvfb with one page loaded,
// script evaluated in it, its DOM read, waits on what it shows, and a snapshot of the whole page saved as
// PNG into <build>/gui-bilder/. Tests only; everything runs on the test's main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gdk/gdk.h>
#include <nlohmann/json.hpp>

#include "gui_testhilfe.h"

namespace gui {

struct Seite : Hauptfenster {
  // Loads `uri` in the main window's view and waits until that load has ended.
  bool oeffne(const std::string& uri, Ort ort = Ort::hier()) {
    Ladungen ladungen(web);
    webkit_web_view_load_uri(web, uri.c_str());
    return ladungen.fertig(uri, 45000, ort);
  }

  // Runs `koerper` as the body of an async function; the result as JSON, null when the script failed.
  nlohmann::json wert(const std::string& koerper, int ms = 45000, Ort ort = Ort::hier()) {
    const Ergebnis r = js(web, koerper, ms, ort);
    if (!r.ok || r.text == "undefined") return nullptr;
    return nlohmann::json::parse(r.text, nullptr, false);
  }

  // Runs `skript` (statements); answers whether it ran without an exception.
  bool tue(const std::string& skript, Ort ort = Ort::hier()) {
    return js(web, skript + "\nreturn true;", 45000, ort).ok;
  }

  // The text of the first element matching the CSS selector; empty when there is none.
  std::string text(const std::string& selektor, Ort ort = Ort::hier()) {
    const nlohmann::json t = wert("const e = document.querySelector(" + nlohmann::json(selektor).dump() +
                                  "); return e ? e.textContent : '';", 45000, ort);
    return t.is_string() ? t.get<std::string>() : "";
  }

  // How many elements match the CSS selector.
  int anzahl(const std::string& selektor, Ort ort = Ort::hier()) {
    const nlohmann::json n =
        wert("return document.querySelectorAll(" + nlohmann::json(selektor).dump() + ").length;", 45000, ort);
    return n.is_number() ? n.get<int>() : -1;
  }

  // Waits until the element's text holds `teil`.
  bool warteAufText(const std::string& selektor, const std::string& teil, int ms = 60000, Ort ort = Ort::hier()) {
    return warteAufSchritt([&] { return text(selektor, ort).find(teil) != std::string::npos; }, ms,
                           "„" + teil + "“ steht in " + selektor, ort);
  }

  // A snapshot of the whole page as the view renders it, saved as <build>/gui-bilder/<name>.png; empty
  // path when the view gave none. A snapshot that does not come within `ms` is cancelled.
  std::filesystem::path schnappschuss(const std::string& name, int ms = 45000, Ort ort = Ort::hier()) {
    struct Stand {
      bool fertig = false;
      GdkTexture* bild = nullptr;
      ~Stand() {
        if (bild) g_object_unref(bild);
      }
    };
    // Shared with the callback, which comes after this call when the snapshot did not come in time.
    auto stand = std::make_shared<Stand>();
    GCancellable* abbruch = g_cancellable_new();
    webkit_web_view_get_snapshot(
        web, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, WEBKIT_SNAPSHOT_OPTIONS_NONE, abbruch,
        [](GObject* quelle, GAsyncResult* res, gpointer daten) {
          std::unique_ptr<std::shared_ptr<Stand>> halter(static_cast<std::shared_ptr<Stand>*>(daten));
          (*halter)->bild = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(quelle), res, nullptr);
          (*halter)->fertig = true;
        },
        new std::shared_ptr<Stand>(stand));
    const bool gekommen = warteAufSchritt([&] { return stand->fertig; }, ms, "der Schnappschuss der Seite kommt", ort);
    g_cancellable_cancel(abbruch);
    g_object_unref(abbruch);
    if (!gekommen || stand->bild == nullptr) return {};
    const std::filesystem::path ordner = std::filesystem::path(PH_BUILD_ROOT) / "gui-bilder";
    std::filesystem::create_directories(ordner);
    const std::filesystem::path datei = ordner / (name + ".png");
    return gdk_texture_save_to_png(stand->bild, datei.c_str()) ? datei : std::filesystem::path();
  }
};

}  // namespace gui
