#include "shell/steuerung.h"

#include <csignal>

#include <glib-unix.h>

#include "dienste/einrichten.h"
#include "dienste/werkstatt.h"
#include "kern/kern.h"
#include "plattform/aufgelegt.h"
#include "plattform/hauptschleife.h"
#include "plattform/marke.h"
#include "plattform/ressourcen.h"
#include "profi/profi.h"
#include "shell/anzeige_verloren.h"
#include "shell/datenschutz.h"
#include "shell/einrichten_alarme.h"
#include "shell/fenstergroesse.h"
#include "shell/navigation_web.h"
#include "shell/schema_anmeldung.h"
#include "shell/unlesbar_alarm.h"

namespace {

constexpr const char* kUuidSkript = R"JS((function () {
  var krypto = window.crypto;
  if (!krypto || typeof krypto.randomUUID === "function") return;
  krypto.randomUUID = function () {
    var bytes = new Uint8Array(16);
    krypto.getRandomValues(bytes);
    bytes[6] = (bytes[6] & 15) | 64;
    bytes[8] = (bytes[8] & 63) | 128;
    var hex = "";
    for (var i = 0; i < 16; i++) hex += (bytes[i] < 16 ? "0" : "") + bytes[i].toString(16);
    return hex.slice(0, 8) + "-" + hex.slice(8, 12) + "-" + hex.slice(12, 16) + "-" + hex.slice(16, 20) + "-" +
        hex.slice(20);
  };
})();
)JS";

gboolean signalBeenden(gpointer daten) {
  static_cast<Gtk::Application*>(daten)->quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int Steuerung::ausfuehren(int argc, char** argv) {
  // Before GTK starts its threads: the graphics drivers may change the environment as they set up.
  Kern::treiberLaden();
  auto anwendung = Gtk::Application::create(marke::kennung);
  Steuerung einzige(anwendung);
  einzige.verbinden();
  // The command line is not read: only the program's name goes to the application.
  const int status = anwendung->run(argc > 0 ? 1 : 0, argv);
  // No job of the local service may be inside the library while the process's statics are destroyed.
  Werkstatt::schliessen();
  return status;
}

Steuerung::Steuerung(Glib::RefPtr<Gtk::Application> anwendung, Schema::Dienste dienste)
    : anwendung_(std::move(anwendung)), dienste_(std::move(dienste)) {}

Steuerung::~Steuerung() {
  profiLaeuft_.disconnect();
  if (web_ && downloads_) g_signal_handler_disconnect(webkit_web_view_get_network_session(web_), downloads_);
}

const char* Steuerung::uuidSkript() { return kUuidSkript; }

void Steuerung::verbinden() {
  anwendung_->signal_activate().connect([this] {
    if (fenster_) {
      wiederOeffnen();
    } else {
      starten();
    }
  });
  anwendung_->signal_shutdown().connect([this] { beenden(); });
  // Once GTK has opened the display: its loss ends the program as its signals do, leaving nothing behind.
  anwendung_->signal_startup().connect([] { anzeige_verloren::verbinden(); });
  anwendung_->signal_window_added().connect([this](Gtk::Window* fenster) { fensterHinzugekommen(fenster); });
  g_unix_signal_add(SIGTERM, signalBeenden, anwendung_.get());
  g_unix_signal_add(SIGINT, signalBeenden, anwendung_.get());
  // A closed terminal (SIGHUP) ends the application as SIGTERM does, through the main loop: the working
  // copy is saved and the benchmark's scripts end with the program. Started to ignore it (nohup), it stays.
  plattform::beiAufgelegtemTerminal(signalBeenden, anwendung_.get());
}

void Steuerung::starten() {
  // 1–3: the site's root folder and its handler, registered once for the default context, which serves
  // every web view of the application (the reader window's too).
  static bool angemeldet = false;
  schema_ = std::make_shared<const Schema>(plattform::ressource("web"), dienste_);
  if (!angemeldet) {
    schemaAnmelden(webkit_web_context_get_default(), schema_);
    angemeldet = true;
  }

  // 4: the random-UUID script, in every frame, at document start.
  WebKitUserContentManager* inhalte = webkit_user_content_manager_new();
  WebKitUserScript* skript =
      webkit_user_script_new(kUuidSkript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(inhalte, skript);
  webkit_user_script_unref(skript);

  // 5: the web view, with back-and-forward gestures.
  web_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", inhalte, nullptr));
  g_object_unref(inhalte);
  webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(web_), TRUE);

  // 6: the main window; closing it only hides it. Above the web view a search bar, folded away.
  fenster_ = std::make_unique<Gtk::ApplicationWindow>();
  fenster_->set_title("Phasenhof");
  fenster_->set_default_size(1320, 900);
  groesseMerken(*fenster_, "Phasenhof");
  fenster_->set_hide_on_close(true);
  suchleisteBauen();

  // 7: the menu bar, shown in every application window; the links and downloads of the web view.
  if (!menue_) {
    menue_ = std::make_unique<MenueLeiste>(anwendung_, handlungen(), [this] { return lage(); });
  }
  g_signal_connect_swapped(webkit_web_view_get_back_forward_list(web_), "changed",
                           G_CALLBACK(+[](MenueLeiste* m) { m->anwenden(); }), menue_.get());
  downloads_ = navigationVerbinden(*this);
  anwendung_->add_window(*fenster_);
  // The application ends when vielleichtBeenden or a quit says so, never by itself as its last window
  // leaves it (a hidden gtkmm window leaves its application): an alert that the last close brought is
  // read before the end.
  anwendung_->hold();

  // 8: the start page.
  webkit_web_view_load_uri(web_, startseite);

  // 6 and 9: front and key.
  fenster_->present();

  // 10: the privacy notice, unless confirmed before.
  Datenschutz::zeigenWennNoetig(*fenster_);
  // A stored file that could not be read (the settings, read above, or one read later) was kept aside:
  // the user learns where, over the notice.
  unlesbar_alarm::verbinden();

  // 11: the install advice, a second later, whether or not the notice is shown.
  if (!Fassung::store && Einrichten::nichtInstalliert()) {
    g_timeout_add(1000, [](gpointer haupt) -> gboolean {
      einrichten_alarme::bitteInstallieren(static_cast<Gtk::Window*>(haupt));
      return G_SOURCE_REMOVE;
    }, fenster_.get());
  }
}

void Steuerung::wiederOeffnen() {
  if (!fenster_ || fenster_->get_visible()) return;
  // A gtkmm window leaves its application when hidden; back in, it counts again for quitting.
  anwendung_->add_window(*fenster_);
  fenster_->present();
}

void Steuerung::beenden() {
  Profi::shared().entwurfSichern();
  if (fenster_) groesseSichern(*fenster_, "Phasenhof");
}

void Steuerung::fensterHinzugekommen(Gtk::Window* fenster) {
  fenster->signal_hide().connect([this] {
    // Checked once the hide is over, so a window that replaces another in the same turn counts.
    plattform::aufHauptschleife([this] { vielleichtBeenden(); });
  });
}

void Steuerung::beendenAufWunsch() {
  // Saved while the windows are still up, so a save that fails is told before they go (the saves at
  // shutdown run again, and find nothing new to tell).
  beenden();
  unlesbar_alarm::wennGelesen([this] { anwendung_->quit(); });
}

void Steuerung::vielleichtBeenden() {
  auto keinesSichtbar = [this] {
    for (Gtk::Window* fenster : anwendung_->get_windows()) {
      if (fenster->get_visible()) return false;
    }
    return true;
  };
  if (!keinesSichtbar()) return;
  // The last hide saved the working copy and the window's size: a failure is read before the end.
  unlesbar_alarm::wennGelesen([this, keinesSichtbar] {
    if (keinesSichtbar()) anwendung_->quit();
  });
}
