/*
 * Takes a file from the web view to a place the user picks, by one of two paths. The application's
 * own addresses are fetched again through Schema on a pool thread and written after the dialog;
 * other downloads stay with WebKit, whose signals choose the place, move the finished temporary
 * file over the target or discard it. Between those signals the paths travel as data attached to
 * the download. Both paths end in nachSichern, which shows the file in the file manager or, for a
 * print file, asks what to do next. Dialogs and alerts run on the main loop.
 */
#include "shell/herunterladen_dialog.h"

#include <memory>

#include <giomm/file.h>
#include <glibmm/convert.h>
#include <gtkmm/filechoosernative.h>

#include "plattform/atomar.h"
#include "plattform/draussen.h"
#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "shell/herunterladen.h"
#include "shell/menue_dialog.h"
#include "tempo/fenster/vorlesen.h"

namespace herunterladen {

namespace {

constexpr const char* kNichtGesichert = "Die Datei ließ sich nicht sichern.";
constexpr const char* kKeinDateimanager = "Der Dateimanager ließ sich nicht öffnen.";

void fehler(Gtk::Window* ueber, const std::string& grund) { menue::alarm(ueber, kNichtGesichert, grund, {{"OK"}}); }

// No file manager answered: the folder goes to whatever program opens folders; without one, say so.
void ordnerOeffnen(const std::string& ordner, const std::function<void()>& gescheitert) {
  // A result that tests true means opening failed; an empty callback leaves that unreported.
  if (plattform::draussenOeffnen(ordner) && gescheitert) gescheitert();
}

// The save dialog, proposing `name`; `gewaehlt` gets the chosen path (not called when cancelled).
void sichernDialog(Gtk::Window* ueber, const std::string& name,
                   std::function<void(std::filesystem::path)> gewaehlt, std::function<void()> abgebrochen = {}) {
  auto dialog = Gtk::FileChooserNative::create("Sichern", Gtk::FileChooser::Action::SAVE, "Sichern", "Abbrechen");
  if (ueber) dialog->set_transient_for(*ueber);
  dialog->set_modal(true);
  dialog->set_create_folders(true);
  // Without a configured download folder the dialog picks its own starting place.
  if (auto ordner = downloadOrdner()) dialog->set_current_folder(Gio::File::create_for_path(ordner->string()));
  dialog->set_current_name(name);
  // The dialog holds itself until it has answered.
  auto halten = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(dialog);
  dialog->signal_response().connect([halten, gewaehlt = std::move(gewaehlt), abgebrochen = std::move(abgebrochen)](int antwort) {
    Glib::RefPtr<Gio::File> datei = (*halten)->get_file();
    // An accepted place without a local path, such as a remote one, counts as cancelled. One of
    // the two outcomes is taken per answer, which ortWaehlen relies on to release its reference.
    if (antwort == GTK_RESPONSE_ACCEPT && datei && !datei->get_path().empty()) {
      gewaehlt(datei->get_path());
    } else if (abgebrochen) {
      abgebrochen();
    }
    // Breaks the circle of the dialog owning a handler that owns the dialog. It stays last because
    // the dialog, and this handler's captures with it, may go away here.
    halten->reset();
  });
  dialog->show();
  vorlesen::dateiwahlBenennen();
}

// What a download of the web view carries from its chosen place to its end.
struct Ziel {
  std::filesystem::path ziel;
  std::filesystem::path zwischen;
  Gtk::Window* ueber;
};

constexpr const char* kZiel = "phasenhof-ziel";

Ziel* zielVon(WebKitDownload* d) { return static_cast<Ziel*>(g_object_get_data(G_OBJECT(d), kZiel)); }

gboolean ortWaehlen(WebKitDownload* download, gchar* vorschlag, gpointer daten) {
  auto* ueber = static_cast<Gtk::Window*>(daten);
  // The dialog answers long after this handler has returned, so the download is kept alive until
  // then; each way out below gives the reference back once.
  g_object_ref(download);
  sichernDialog(
      ueber, vorschlag ? vorschlag : "",
      [download, ueber](std::filesystem::path ziel) {
        if (auto grund = zielPruefen(ziel)) {
          // Cancelling makes gescheitert run with the cancelled error, which it keeps silent, so
          // the user sees just the alert with the reason from here.
          webkit_download_cancel(download);
          g_object_unref(download);
          fehler(ueber, *grund);
          return;
        }
        auto* z = new Ziel{ziel, zwischenDatei(ziel), ueber};
        // The download owns the Ziel: clearing or replacing the data, or the end of the download,
        // deletes it.
        g_object_set_data_full(G_OBJECT(download), kZiel, z, [](gpointer p) { delete static_cast<Ziel*>(p); });
        webkit_download_set_destination(download, z->zwischen.c_str());
        g_object_unref(download);
      },
      [download] {
        webkit_download_cancel(download);
        g_object_unref(download);
      });
  // Tells WebKit that the place is being decided here; the dialog's answer then sets the
  // destination or cancels.
  return TRUE;
}

void fertig(WebKitDownload* download, gpointer) {
  Ziel* z = zielVon(download);
  // WebKit emits "finished" after "failed" too. By then gescheitert has cleared the data, so a
  // failed download stops here and is not moved over the target.
  if (!z) return;
  // Copied first, because clearing the data on the next line deletes the original.
  Ziel kopie = *z;
  g_object_set_data(G_OBJECT(download), kZiel, nullptr);
  if (auto grund = herunterladen::uebernehmen(kopie.zwischen, kopie.ziel)) {
    fehler(kopie.ueber, nichtGeschrieben(kopie.ziel, *grund));
    return;
  }
  nachSichern(kopie.ziel, kopie.ueber);
}

void gescheitert(WebKitDownload* download, GError* grund, gpointer daten) {
  Ziel* z = zielVon(download);
  // A failure before a place was chosen has no Ziel yet, so the window given at connection time is
  // used and there is no temporary file to remove.
  Gtk::Window* ueber = z ? z->ueber : static_cast<Gtk::Window*>(daten);
  if (z) verwerfen(z->zwischen);
  g_object_set_data(G_OBJECT(download), kZiel, nullptr);
  if (g_error_matches(grund, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  fehler(ueber, grund ? grund->message : "");
}

}  // namespace

std::optional<std::filesystem::path> downloadOrdner() {
  const char* ordner = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!ordner || !*ordner) return std::nullopt;
  return std::filesystem::path(ordner);
}

void sichern(const std::string& uri, std::shared_ptr<const Schema> schema, Gtk::Window* ueber) {
  plattform::ElastischerPool::global().einreihen([uri, schema, ueber] {
    // Fetching happens on the pool thread to keep the window responsive. The shared pointer lets
    // the copyable callbacks pass the result on without copying its data.
    auto geholt = std::make_shared<std::optional<Schema::Geholt>>(schema->holen(uri));
    plattform::aufHauptschleife([uri, geholt, ueber] {
      if (!*geholt) {
        fehler(ueber, "Die App fand die Datei nicht.");
        return;
      }
      // The proposed name is the resource's own ablage or, without one, the last part of the
      // address's path.
      std::string name = (*geholt)->ablage.value_or(std::filesystem::path(Schema::pfadAus(uri)).filename().string());
      sichernDialog(ueber, name, [geholt, ueber](std::filesystem::path ziel) {
        if (auto grund = plattform::schreibeAtomar(ziel, (*geholt)->daten)) {
          fehler(ueber, nichtGeschrieben(ziel, *grund));
          return;
        }
        nachSichern(ziel, ueber);
      });
    });
  });
}

void downloadUebernehmen(WebKitDownload* download, std::shared_ptr<const Schema> schema, Gtk::Window* ueber) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  std::string adresse = uri ? uri : "";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Cancelling comes before the signals are connected, so none of the handlers here sees it.
  if (adresse.rfind("phasenhof:", 0) == 0) {
    // Our own resource: fetched again by us, whatever way the page asked for it.
    webkit_download_cancel(download);
    sichern(adresse, std::move(schema), ueber);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(ortWaehlen), ueber);
  g_signal_connect(download, "finished", G_CALLBACK(fertig), ueber);
  g_signal_connect(download, "failed", G_CALLBACK(gescheitert), ueber);
}

std::pair<std::string, std::string> keinDateimanager(const std::filesystem::path& datei) {
  return {kKeinDateimanager, "„" + Glib::filename_display_basename(datei.string()).raw() + "“ liegt in " +
                                 Glib::filename_display_name(datei.parent_path().string()).raw() + "."};
}

// Asks the desktop's file manager over the session bus to show the file selected, and falls back
// to opening its folder when there is no bus, an error or no answer within five seconds. `datei`
// has to be absolute, since filename_to_uri throws on a relative path.
void imDateimanagerZeigen(const std::filesystem::path& datei, std::function<void()> gescheitert) {
  std::string uri = Glib::filename_to_uri(datei.string());
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  std::string ordner = Glib::filename_to_uri(datei.parent_path().string());
  if (!bus) {
    ordnerOeffnen(ordner, gescheitert);
    return;
  }
  struct Warten {
    std::string ordner;
    std::function<void()> gescheitert;
  };
  const gchar* eintraege[] = {uri.c_str(), nullptr};
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", eintraege, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
        // Takes over the Warten allocated for the call, so it is freed on success and failure
        // alike.
        std::unique_ptr<Warten> w(static_cast<Warten*>(daten));
        GVariant* antwort = g_dbus_connection_call_finish(G_DBUS_CONNECTION(quelle), ergebnis, nullptr);
        if (antwort) {
          g_variant_unref(antwort);
        } else {
          ordnerOeffnen(w->ordner, w->gescheitert);
        }
      },
      new Warten{ordner, std::move(gescheitert)});
  // The pending call holds its own reference to the connection.
  g_object_unref(bus);
}

void imDateimanagerZeigen(const std::filesystem::path& datei, Gtk::Window* ueber) {
  imDateimanagerZeigen(datei, [datei, ueber] {
    const auto [titel, text] = keinDateimanager(datei);
    menue::alarm(ueber, titel, text, {{"OK"}});
  });
}

void nachSichern(const std::filesystem::path& datei, Gtk::Window* ueber) {
  std::string endung = datei.extension().string();
  // Lower case makes "Deckel.STL" count as a print file too.
  for (char& c : endung) c = g_ascii_tolower(c);
  if (endung != ".stl") {
    imDateimanagerZeigen(datei, ueber);
    return;
  }
  // Null when no program is registered for this type. Otherwise the reference is held until the
  // alert is answered, because the callback may launch the program.
  GAppInfo* slicer = g_app_info_get_default_for_type("model/stl", FALSE);
  std::string text = datei.filename().string() + " liegt jetzt in " + datei.parent_path().filename().string() + ".";
  std::vector<menue::Knopf> knoepfe;
  if (slicer) {
    std::string name = g_app_info_get_display_name(slicer);
    // Removes each ".app" from the name, so "Slicer.app" becomes "Slicer"; every pass shortens the
    // name, so the loop ends.
    for (size_t stelle; (stelle = name.find(".app")) != std::string::npos;) name.erase(stelle, 4);
    knoepfe.push_back({"In " + name + " öffnen"});
  }
  knoepfe.push_back({"Im Dateimanager zeigen"});
  knoepfe.push_back({"Fertig"});
  menue::alarm(ueber, "Druckdatei gesichert", text, knoepfe, [slicer, datei, ueber](int knopf) {
    // The buttons shift with the slicer: with one, 0 opens it, 1 shows the file and 2 is "Fertig";
    // without one, 0 shows the file and 1 is "Fertig". "Fertig" needs no branch.
    int zeigen = slicer ? 1 : 0;
    if (slicer && knopf == 0) {
      GFile* f = g_file_new_for_path(datei.c_str());
      GList* liste = g_list_append(nullptr, f);
      g_app_info_launch(slicer, liste, nullptr, nullptr);
      // Frees only the list; the GFile inside is released separately.
      g_list_free(liste);
      g_object_unref(f);
    } else if (knopf == zeigen) {
      imDateimanagerZeigen(datei, ueber);
    }
    if (slicer) g_object_unref(slicer);
  });
}

}  // namespace herunterladen
