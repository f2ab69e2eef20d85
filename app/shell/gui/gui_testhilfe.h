// Helpers of the window tests, which run under Xvfb with temporary XDG folders (unter_xvfb.sh): waiting
// while the main loop runs, evaluating script in a page, following a page's loads, finding widgets, clicks
// and keys through the X server, menus and message dialogs, screenshots into the build tree. Every wait ends
// at the test's deadline at the latest (plattform::warteBis); `ort` is the caller's line. A helper that waits
// for what the test cannot go on without fails there when its wait runs out, naming what did not come.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>
#include <gdk/x11/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include "plattform/hauptschleife_testhilfe.h"
#include "plattform/vorgaben.h"
#include "profi/views/klick_testhilfe.h"
#include "shell/steuerung.h"

namespace gui {

using plattform::Ort;

// Runs the main loop until `bedingung` holds or `ms` have passed; answers whether it holds.
inline bool warteBis(const std::function<bool()>& bedingung, int ms = 45000, Ort ort = Ort::hier()) {
  return plattform::warteBis(bedingung, ms, ort);
}

using plattform::pumpen;
using plattform::warteAufSchritt;
using testhilfe::ausfuehren;
using testhilfe::bezeichnung;
using testhilfe::bildschirmfoto;
using testhilfe::fokus;
using testhilfe::klickbar;
using testhilfe::klickeAuf;
using testhilfe::tastatur;

struct Ergebnis {
  bool ok = false;
  std::string text;   // the result as JSON text, or the error message
};

// Runs `koerper` as the body of an async function in the page's main frame and answers the awaited result
// as JSON text. A call that does not answer within `ms` is cancelled; its late answer goes nowhere.
inline Ergebnis js(WebKitWebView* web, const std::string& koerper, int ms = 45000, Ort ort = Ort::hier()) {
  struct Stand {
    bool fertig = false;
    Ergebnis ergebnis;
  };
  // Shared with the callback, which comes after this call when the script did not answer in time.
  auto stand = std::make_shared<Stand>();
  GCancellable* abbruch = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(
      web, koerper.c_str(), -1, nullptr, nullptr, nullptr, abbruch,
      [](GObject* quelle, GAsyncResult* res, gpointer daten) {
        std::unique_ptr<std::shared_ptr<Stand>> halter(static_cast<std::shared_ptr<Stand>*>(daten));
        Stand* s = halter->get();
        GError* fehler = nullptr;
        JSCValue* wert = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(quelle), res, &fehler);
        if (wert) {
          char* json = jsc_value_to_json(wert, 0);
          s->ergebnis = {true, json ? json : "undefined"};
          g_free(json);
          g_object_unref(wert);
        } else {
          s->ergebnis = {false, fehler ? fehler->message : "?"};
          g_clear_error(&fehler);
        }
        s->fertig = true;
      },
      new std::shared_ptr<Stand>(stand));
  const bool beantwortet = warteAufSchritt([&] { return stand->fertig; }, ms, "das Skript der Seite antwortet", ort);
  g_cancellable_cancel(abbruch);
  g_object_unref(abbruch);
  if (!beantwortet) return {false, "Zeit abgelaufen"};
  return stand->ergebnis;
}

// What a learner must not meet on the page shown, as a JSON list of findings ("[]" when none): the job API's
// English words, raw JSON, numbers with a decimal point, charts without titled axes, a page wider than the
// window.
inline std::string seitenMaengel(WebKitWebView* web, Ort ort = Ort::hier()) {
  return js(web, R"(
    const text = document.body.innerText + "\n" +
        [...document.querySelectorAll("option")].map((o) => o.textContent).join("\n");
    const m = [];
    for (const w of ["running", "completed", "failed", "cancelled", "busy", "capacity", "workerAvailable", "queued",
                     "statevector", "undefined", "NaN"])
      if (new RegExp("\\b" + w + "\\b").test(text)) m.push("englisch: " + w);
    if (text.includes("{")) m.push("JSON-Klammer");
    // A point between digits that is no German thousands separator (three digits after it).
    const punkt = text.match(/(^|[^\d.])\d+\.(?!\d{3}(?!\d))\d+(?![\d.])/m);
    if (punkt) m.push("Dezimalpunkt: " + punkt[0]);
    for (const svg of document.querySelectorAll("svg.diagramm")) {
      const titel = [...svg.querySelectorAll(".titel")].map((t) => t.textContent.trim()).filter((t) => t);
      if (!svg.querySelector(".achse") || titel.length < 2) m.push("Diagramm ohne beschriftete Achsen");
    }
    if (document.documentElement.scrollWidth > window.innerWidth + 1)
      m.push("breiter als das Fenster: " + document.documentElement.scrollWidth + " > " + window.innerWidth);
    return m;)", 45000, ort).text;
}

// Waits until the view has finished loading its page.
inline bool geladen(WebKitWebView* web, int ms = 45000, Ort ort = Ort::hier()) {
  return warteAufSchritt([web] { return !webkit_web_view_is_loading(web) && webkit_web_view_get_uri(web); }, ms,
                         "die Seite ist geladen", ort);
}

// Follows the loads of a view from its making on, so that a test acts on a page only once the navigation it
// caused (a link, a key, load_uri) has ended: asking is_loading alone may find the view between a load that a
// new one cancelled and the new one's start, with the new address already set.
class Ladungen {
 public:
  explicit Ladungen(WebKitWebView* web) : web_(web) {
    auf_ = g_signal_connect(web, "load-changed", G_CALLBACK(+[](WebKitWebView* w, WebKitLoadEvent e, gpointer d) {
      auto* self = static_cast<Ladungen*>(d);
      if (e == WEBKIT_LOAD_STARTED) {
        self->begonnen_ = true;
        self->gescheitert_ = false;
        self->beendet_.reset();
      } else if (e == WEBKIT_LOAD_FINISHED && self->verdraengt_) {
        self->verdraengt_ = false;  // the end of a load that a newer one replaced
      } else if (e == WEBKIT_LOAD_FINISHED && self->begonnen_) {
        const char* uri = webkit_web_view_get_uri(w);
        self->beendet_ = uri ? uri : "";
      }
    }), this);
    fehl_ = g_signal_connect(
        web, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* f, gpointer d) -> gboolean {
          auto* self = static_cast<Ladungen*>(d);
          if (g_error_matches(f, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
              g_error_matches(f, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            self->verdraengt_ = true;
          else
            self->gescheitert_ = true;
          return FALSE;
        }),
        this);
  }
  ~Ladungen() {
    g_signal_handler_disconnect(web_, auf_);
    g_signal_handler_disconnect(web_, fehl_);
  }
  Ladungen(const Ladungen&) = delete;
  Ladungen& operator=(const Ladungen&) = delete;

  // Waits until a load begun since this watch was made (or since the last call) has ended at `uri` (any
  // address when none is given) without failing, and no other runs; answers whether it did within `ms`. The
  // next call waits for a later load.
  bool fertig(const std::optional<std::string>& uri = std::nullopt, int ms = 45000, Ort ort = Ort::hier()) {
    const bool ok = warteAufSchritt([&] {
      return beendet_ && (!uri || beendet_ == uri) && !gescheitert_ && !webkit_web_view_is_loading(web_) &&
             webkit_web_view_get_uri(web_) && *beendet_ == webkit_web_view_get_uri(web_);
    }, ms, "eine Ladung " + (uri ? "von " + *uri + " " : std::string()) + "endet ohne Fehler", ort);
    begonnen_ = false;
    beendet_.reset();
    return ok;
  }

  // Where the view stands, for a failure's message.
  std::string stand() const {
    const char* uri = webkit_web_view_get_uri(web_);
    return std::string("Adresse ") + (uri ? uri : "(keine)") + (webkit_web_view_is_loading(web_) ? ", lädt" : "") +
           (gescheitert_ ? ", gescheitert" : "") + (beendet_ ? ", zuletzt geladen " + *beendet_ : "");
  }

 private:
  WebKitWebView* web_;
  gulong auf_ = 0, fehl_ = 0;
  bool begonnen_ = false, gescheitert_ = false, verdraengt_ = false;
  std::optional<std::string> beendet_;
};

// The first button below `wurzel` whose label is `text`.
inline Gtk::Button* knopf(Gtk::Widget& wurzel, const std::string& text) {
  if (auto* b = dynamic_cast<Gtk::Button*>(&wurzel); b && b->get_label().raw() == text) return b;
  for (Gtk::Widget* kind = wurzel.get_first_child(); kind; kind = kind->get_next_sibling()) {
    if (auto* b = knopf(*kind, text)) return b;
  }
  return nullptr;
}

// Clicks a button at once (activating it waits a quarter second before it clicks).
inline void klicken(Gtk::Button* b) {
  if (b) g_signal_emit_by_name(b->gobj(), "clicked");
}

// Texts of every label below `wurzel`, joined by newlines.
inline std::string texte(Gtk::Widget& wurzel) {
  std::string alle;
  if (auto* l = dynamic_cast<Gtk::Label*>(&wurzel)) alle += l->get_text() + "\n";
  for (Gtk::Widget* kind = wurzel.get_first_child(); kind; kind = kind->get_next_sibling()) alle += texte(*kind);
  return alle;
}

// Texts of every label below `wurzel` that is shown (mapped), joined by newlines: what a person sees.
inline std::string sichtbareTexte(Gtk::Widget& wurzel) {
  if (!wurzel.get_mapped()) return "";
  std::string alle;
  if (auto* l = dynamic_cast<Gtk::Label*>(&wurzel)) alle += l->get_text() + "\n";
  for (Gtk::Widget* kind = wurzel.get_first_child(); kind; kind = kind->get_next_sibling())
    alle += sichtbareTexte(*kind);
  return alle;
}

struct Farbe {
  int rot = -1, gruen = -1, blau = -1;
};

// The first widget below `wurzel` (depth first) for which `passt` holds.
inline Gtk::Widget* finde(Gtk::Widget& wurzel, const std::function<bool(Gtk::Widget&)>& passt) {
  if (passt(wurzel)) return &wurzel;
  for (Gtk::Widget* k = wurzel.get_first_child(); k; k = k->get_next_sibling()) {
    if (Gtk::Widget* w = finde(*k, passt)) return w;
  }
  return nullptr;
}

// The title of a menu in the menu bar of `fenster`.
inline Gtk::Widget* menueTitel(Gtk::Window& fenster, const std::string& titel) {
  return finde(fenster, [&](Gtk::Widget& w) {
    auto* l = dynamic_cast<Gtk::Label*>(&w);
    return l && l->get_text().raw() == titel && gtk_widget_get_ancestor(w.gobj(), GTK_TYPE_POPOVER_MENU_BAR);
  });
}

// A shown item of an open menu of `fenster`, by its text.
inline Gtk::Widget* menuePunkt(Gtk::Window& fenster, const std::string& titel) {
  return finde(fenster, [&](Gtk::Widget& w) {
    if (std::string(G_OBJECT_TYPE_NAME(w.gobj())) != "GtkModelButton" || !w.get_mapped()) return false;
    gchar* text = nullptr;
    g_object_get(w.gobj(), "text", &text, nullptr);
    const bool gleich = text && titel == text;
    g_free(text);
    return gleich;
  });
}

// The toplevel windows, as GTK lists them, without C++ objects made for them.
inline std::vector<GtkWindow*> gtkFenster() {
  std::vector<GtkWindow*> aus;
  GList* liste = gtk_window_list_toplevels();
  for (GList* l = liste; l; l = l->next) aus.push_back(GTK_WINDOW(l->data));
  g_list_free(liste);
  return aus;
}

// The toplevel windows that have a C++ object already (those made through gtkmm). A window GTK made for
// itself (a native file chooser's dialog, its question before a file is replaced) is left out: wrapping it
// would make a C++ object that holds the window for the rest of the process (Gtk::Window::list_toplevels
// does that). Reach such windows through gtkFenster().
inline std::vector<Gtk::Window*> fenster() {
  std::vector<Gtk::Window*> aus;
  for (GtkWindow* w : gtkFenster()) {
    if (auto* f = dynamic_cast<Gtk::Window*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(w)))) aus.push_back(f);
  }
  return aus;
}

// The visible message dialog whose message is `titel`, if any.
inline Gtk::MessageDialog* dialog(const std::string& titel) {
  for (Gtk::Window* w : fenster()) {
    auto* d = dynamic_cast<Gtk::MessageDialog*>(w);
    if (d && d->get_visible() && d->property_text().get_value().raw() == titel) return d;
  }
  return nullptr;
}

// Waits until the message dialog `titel` is on screen; nullptr when it did not come within `ms`.
inline Gtk::MessageDialog* warteAufDialog(const std::string& titel, int ms = 45000, Ort ort = Ort::hier()) {
  Gtk::MessageDialog* d = nullptr;
  warteAufSchritt([&] { return (d = dialog(titel)) != nullptr && d->get_mapped(); }, ms,
                  "die Meldung „" + titel + "“ erscheint", ort);
  return d && d->get_mapped() ? d : nullptr;
}

// Whether an action of the application's menu is enabled now.
inline bool an(Steuerung& s, const char* aktion) { return s.menue()->aktion(aktion)->get_enabled(); }

// The colour on screen of one point of a shown window (window coordinates), read from the X server.
inline Farbe pixel(Gtk::Window& fenster, int x, int y) {
  GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(fenster.gobj()));
  if (!flaeche || !GDK_IS_X11_SURFACE(flaeche)) return {};
  Display* anzeige = gdk_x11_display_get_xdisplay(gdk_surface_get_display(flaeche));
  XImage* bild = XGetImage(anzeige, gdk_x11_surface_get_xid(flaeche), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!bild) return {};
  unsigned long p = XGetPixel(bild, 0, 0);
  XDestroyImage(bild);
  return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

// Waits until the page header of our own site (dark blue) is on screen at (200, 30) of the window.
inline bool kopfGemalt(Gtk::Window& fenster, int ms = 45000, Ort ort = Ort::hier()) {
  return warteAufSchritt([&] {
    Farbe f = pixel(fenster, 200, 30);
    return f.blau > 100 && f.rot < 90;
  }, ms, "der Kopf der Seite steht auf dem Bildschirm", ort);
}

// Waits until text of a page is on screen: a dark pixel in the window's top left 600 x 300 points.
inline bool textGemalt(Gtk::Window& fenster, int ms = 45000, Ort ort = Ort::hier()) {
  return warteAufSchritt([&] {
    GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(fenster.gobj()));
    if (!flaeche || !GDK_IS_X11_SURFACE(flaeche)) return false;
    Display* anzeige = gdk_x11_display_get_xdisplay(gdk_surface_get_display(flaeche));
    XImage* bild = XGetImage(anzeige, gdk_x11_surface_get_xid(flaeche), 0, 0, 600, 300, AllPlanes, ZPixmap);
    if (!bild) return false;
    bool dunkel = false;
    for (int y = 0; y < 300 && !dunkel; y += 2) {
      for (int x = 0; x < 600 && !dunkel; ++x) {
        unsigned long p = XGetPixel(bild, x, y);
        dunkel = ((p >> 16) & 0xff) < 60 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
      }
    }
    XDestroyImage(bild);
    return dunkel;
  }, ms, "Text der Seite steht auf dem Bildschirm", ort);
}

// A GTK application registered (so GTK is set up) but not run: the tests drive the main loop themselves.
inline Glib::RefPtr<Gtk::Application> anwendung() {
  auto a = Gtk::Application::create("example.phasenhof.Pruefung", Gio::Application::Flags::NON_UNIQUE);
  a->register_application();
  return a;
}

// The main window with its start page loaded, launched as at a start after the privacy notice was
// confirmed: the base of the tests of the pages in the main window.
struct Hauptfenster : ::testing::Test {
  // The services behind the window's pages; a test may put its own in front of the real ones.
  virtual Schema::Dienste dienste() { return Schema::Dienste::echte(); }

  void SetUp() override {
    app = anwendung();
    plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
    steuerung = std::make_unique<Steuerung>(app, dienste());
    steuerung->starten();
    web = steuerung->web();
    ASSERT_TRUE(geladen(web));
  }

  // The main window made the focused one, with its start page's header on screen: where the tests that use
  // the menu bar or the keyboard begin.
  bool hauptfensterVorne(Ort ort = Ort::hier()) {
    Gtk::Window& haupt = *steuerung->fenster();
    return fokus(haupt, 60000, ort) && kopfGemalt(haupt, 45000, ort);
  }

  // "Gespeicherte Angaben löschen …" chosen in the application menu with the pointer and "Löschen" clicked
  // in the question; answers the alert that follows ("Gelöscht" or "Nicht alles gelöscht") once it is shown.
  // A step that does not come fails the test at `ort`, naming it.
  Gtk::MessageDialog* loeschenUeberDasMenue(Ort ort = Ort::hier()) {
    Gtk::Window& haupt = *steuerung->fenster();
    const auto misslungen = [&](const std::string& schritt) -> Gtk::MessageDialog* {
      ADD_FAILURE_AT(ort.datei, ort.zeile) << "Gespeicherte Angaben löschen über das Menü: " << schritt;
      return nullptr;
    };
    if (!hauptfensterVorne(ort)) return misslungen("das Hauptfenster kam nicht nach vorne");
    Gtk::Widget* titel = menueTitel(haupt, "Phasenhof");
    if (!titel) return misslungen("kein Menü „Phasenhof“ in der Menüleiste");
    if (!klickeAuf(*titel, ort)) return misslungen("der Klick auf das Menü „Phasenhof“ misslang");
    Gtk::Widget* punkt = nullptr;
    if (!warteAufSchritt([&] { return (punkt = menuePunkt(haupt, "Gespeicherte Angaben löschen …")) != nullptr; },
                         45000, "das Menü „Phasenhof“ zeigt „Gespeicherte Angaben löschen …“", ort))
      return nullptr;
    if (!klickeAuf(*punkt, ort)) return misslungen("der Klick auf „Gespeicherte Angaben löschen …“ misslang");
    Gtk::MessageDialog* frage = warteAufDialog("Gespeicherte Angaben löschen?", 45000, ort);
    if (!frage) return nullptr;
    Gtk::Button* loeschen = knopf(*frage, "Löschen");
    if (!loeschen) return misslungen("die Frage hat keinen Knopf „Löschen“");
    if (!klickeAuf(*loeschen, ort)) return misslungen("der Klick auf „Löschen“ misslang");
    // The answer waits for the page view's data to be cleared, which a loaded machine's web processes may take
    // long to confirm: this step may use much of the test's time.
    Gtk::MessageDialog* danach = nullptr;
    if (!warteAufSchritt([&] {
          danach = dialog("Gelöscht");
          if (!danach) danach = dialog("Nicht alles gelöscht");
          return danach && danach->get_mapped();
        }, 150000, "nach „Löschen“ erscheint „Gelöscht“ oder „Nicht alles gelöscht“", ort)) {
      const bool frageNochDa = dialog("Gespeicherte Angaben löschen?") != nullptr;
      return misslungen(frageNochDa ? "die Frage steht noch da: der Klick auf „Löschen“ kam nicht an"
                                    : "die Frage ist fort, die Antwort kam nicht");
    }
    return danach;
  }

  Glib::RefPtr<Gtk::Application> app;
  std::unique_ptr<Steuerung> steuerung;
  WebKitWebView* web = nullptr;
};

}  // namespace gui
