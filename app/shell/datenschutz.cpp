/*
 * Shows the privacy notice and the pages it links to. The notice is built anew for each showing,
 * blocks closing until it is confirmed, and is then destroyed; the reader window is built at the
 * first link and afterwards just hidden and shown again. Confirming stores a number in the
 * settings, which is what later decides whether the notice appears. The windows are held in
 * file-level pointers, so there is at most one current window of each kind.
 */
#include "shell/datenschutz.h"

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "plattform/hauptschleife.h"
#include "plattform/marke.h"
#include "plattform/symbole.h"
#include "plattform/vorgaben.h"
#include "shell/leser_links.h"
#include "shell/sprache.h"

namespace {

// Settings key of an integer; a missing entry counts as 0, that is, not confirmed.
constexpr const char* kSchluessel = "datenschutzHinweisBestaetigt";

// Non-null is also the sign that a notice is open: `zeigen` then brings it forward instead of
// building a second one.
std::unique_ptr<Gtk::Window> hinweis;   // the sheet while it is shown
std::unique_ptr<Gtk::Window> leser;     // the reader window, kept once made
// Borrowed pointer: the view belongs to the widget tree of `leser` and is set together with it.
WebKitWebView* leserWeb = nullptr;

struct Texte {
  const char* fenster;
  const char* titel;
  const char* absatz;
  // The one text put together at run time, with the host name in it, so it owns its characters;
  // the other members point to string literals.
  std::string merken;
  const char* erklaerung;
  const char* erklaerungPfad;
  const char* impressum;
  const char* impressumPfad;
  const char* verstanden;
};

// The paths start with a slash because `lesefenster` appends them directly to the scheme and host.
// The captions of the two links also serve as titles of the reader window.
Texte texte(bool deutsch) {
  const std::string host(marke::seitenHost);
  if (deutsch) {
    return {"Datenschutz",
            "Datenschutz bei Phasenhof Labor",
            "Phasenhof Labor rechnet ganz auf deinem Rechner. Wir erheben keine Daten. Es gibt kein Konto, keine "
            "Werbung und kein Tracking.",
            "Die App merkt sich nur auf diesem Rechner deine Programme im Profi-Fenster, Einstellungen und "
            "Fenstergrößen. Ins Internet geht sie nur, wenn du einen Link zu " + host + " öffnest.",
            "Datenschutzerklärung", "/datenschutz#mac", "Impressum", "/impressum", "Verstanden"};
  }
  return {"Privacy",
          "Privacy in Phasenhof Lab",
          "Phasenhof Lab computes entirely on your computer. We collect no data. There is no account, no "
          "advertising and no tracking.",
          "The app only remembers, on this computer, your programs in the Pro window, settings and window sizes. "
          "It only goes online when you open a link to " + host + ".",
          "Privacy policy", "/en/privacy", "Legal notice", "/en/legal-notice", "Got it"};
}

// Windows of the application keep it running and count when the last one closes.
void zurAnwendung(Gtk::Window& fenster) {
  // Without a default GtkApplication the window is simply left unregistered.
  GApplication* anwendung = g_application_get_default();
  if (anwendung && GTK_IS_APPLICATION(anwendung)) gtk_application_add_window(GTK_APPLICATION(anwendung), fenster.gobj());
}

Gtk::Label* absatz(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_wrap(true);
  label->set_xalign(0);
  // Limits the natural width, so a long paragraph wraps instead of stretching the notice.
  label->set_max_width_chars(60);
  label->set_selectable(false);
  return label;
}

// Reached from the button and from the Return key. A second call, say from a key press queued
// twice, stores the same value again and stops at the null check.
void verstanden() {
  plattform::Vorgaben::global().setzeGanzzahl(kSchluessel, Datenschutz::STAND);
  if (!hinweis) return;
  // `release` empties `hinweis` at once, so a new notice could be built even before the old window
  // is destroyed. The queued task has an empty body: the window dies with the last copy of its
  // shared pointer, which, unlike a unique one, lets the lambda be copied.
  hinweis->hide();
  // The window goes after the button's signal that brought us here has returned.
  plattform::aufHauptschleife([fenster = std::shared_ptr<Gtk::Window>(hinweis.release())] {});
}

// The shield takes the theme's accent colour.
void stilLaden(Gtk::Window& fenster) {
  // The style is registered for the whole display, not for one window, so once per process is
  // enough; without the flag each new notice would add another provider.
  static bool geladen = false;
  if (geladen) return;
  auto stil = Gtk::CssProvider::create();
  stil->load_from_data("image.akzent { color: @theme_selected_bg_color; }");
  Gtk::StyleContext::add_provider_for_display(fenster.get_display(), stil, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  geladen = true;
}

// Builds the notice without showing it; the caller stores it in `hinweis` first. The language is
// fixed here, for as long as this window exists.
std::unique_ptr<Gtk::Window> hinweisBauen(Gtk::Window& ueber) {
  stilLaden(ueber);
  const Texte t = texte(Datenschutz::deutsch());
  auto fenster = std::make_unique<Gtk::Window>();
  fenster->set_title(t.fenster);
  fenster->set_transient_for(ueber);
  fenster->set_modal(true);
  // Takes away the title bar's close button; the handler below, by returning true, also stops
  // close requests that come by other ways, such as the window manager.
  fenster->set_deletable(false);
  fenster->set_resizable(false);
  fenster->set_hide_on_close(false);
  // The notice ends only through its confirm button.
  fenster->signal_close_request().connect([] { return true; }, false);

  auto* stapel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
  stapel->set_margin(24);
  // The content is 520 wide less the margin of 24 on both sides, so 472; -1 leaves the height to
  // the content.
  stapel->set_size_request(520 - 2 * 24, -1);

  auto* kopf = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto* bild = Gtk::make_managed<Gtk::Image>();
  bild->set_from_icon_name(std::string(plattform::iconFuer("lock.shield")));
  bild->set_pixel_size(30);
  bild->add_css_class("akzent");
  bild->set_valign(Gtk::Align::CENTER);
  auto* titel = Gtk::make_managed<Gtk::Label>(t.titel);
  titel->add_css_class("title-2");
  titel->set_xalign(0);
  titel->set_valign(Gtk::Align::CENTER);
  kopf->append(*bild);
  kopf->append(*titel);
  stapel->append(*kopf);

  stapel->append(*absatz(t.absatz));
  auto* leise = absatz(t.merken);
  leise->add_css_class("dim-label");
  stapel->append(*leise);

  auto* knoepfe = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  knoepfe->set_margin_top(4);
  auto* erklaerung = Gtk::make_managed<Gtk::Button>(t.erklaerung);
  // The lambda holds its own strings, since `t` is gone by the time of a click.
  erklaerung->signal_clicked().connect(
      [pfad = std::string(t.erklaerungPfad), titel = std::string(t.erklaerung)] { Datenschutz::lesefenster(pfad, titel); });
  auto* impressum = Gtk::make_managed<Gtk::Button>(t.impressum);
  impressum->signal_clicked().connect(
      [pfad = std::string(t.impressumPfad), titel = std::string(t.impressum)] { Datenschutz::lesefenster(pfad, titel); });
  // An empty box that takes the spare width and so pushes the confirm button to the right end.
  auto* luecke = Gtk::make_managed<Gtk::Box>();
  luecke->set_hexpand(true);
  auto* ok = Gtk::make_managed<Gtk::Button>(t.verstanden);
  ok->add_css_class("suggested-action");
  ok->signal_clicked().connect(&verstanden);
  knoepfe->append(*erklaerung);
  knoepfe->append(*impressum);
  knoepfe->append(*luecke);
  knoepfe->append(*ok);
  stapel->append(*knoepfe);

  fenster->set_child(*stapel);
  fenster->set_default_widget(*ok);
  fenster->set_focus(*ok);
  // Return confirms, wherever the focus is: a link button clicked before (whose reader was closed since)
  // must not take the key and open the reader again. The link buttons take no focus from a click.
  erklaerung->set_focus_on_click(false);
  impressum->set_focus_on_click(false);
  auto tasten = Gtk::EventControllerKey::create();
  // In the capture phase the window sees the key before the focused button does.
  tasten->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  tasten->signal_key_pressed().connect(
      [](guint taste, guint, Gdk::ModifierType) {
        // Main, keypad and ISO Enter confirm; any other key goes on to the widgets, so Tab still
        // moves the focus.
        if (taste != GDK_KEY_Return && taste != GDK_KEY_KP_Enter && taste != GDK_KEY_ISO_Enter) return false;
        // After the key's handling: the window goes away in the confirm step.
        plattform::aufHauptschleife(&verstanden);
        // Ends the key's way here, so the focused button does not react to it as well.
        return true;
      },
      false);
  fenster->add_controller(tasten);
  return fenster;
}

}  // namespace

bool Datenschutz::deutsch() { return deutschGewuenscht(ersteSprache()); }

bool Datenschutz::bestaetigt() {
  // Any number above 0 counts, not just the current STAND: raising STAND alone does not bring the
  // notice back for someone who confirmed an earlier one.
  return plattform::Vorgaben::global().ganzzahl(kSchluessel).value_or(0) > 0;
}

void Datenschutz::zeigenWennNoetig(Gtk::Window& ueber) {
  if (!bestaetigt()) zeigen(ueber);
}

void Datenschutz::zeigen(Gtk::Window& ueber) {
  if (hinweis) {
    hinweis->present();
    return;
  }
  hinweis = hinweisBauen(ueber);
  zurAnwendung(*hinweis);
  hinweis->present();
}

Gtk::Window* Datenschutz::hinweisFenster() { return hinweis.get(); }
Gtk::Window* Datenschutz::leseFenster() { return leser.get(); }
WebKitWebView* Datenschutz::leseWeb() { return leserWeb; }

void Datenschutz::lesefenster(const std::string& pfad, const std::string& titel) {
  if (!leser) {
    // The default web context, whose "phasenhof" handler the controller registered at launch, serves
    // this view as well.
    leserWeb = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // Attached once, before the first page is loaded, because the same view serves every later
    // page.
    LeserLinks::anschliessen(leserWeb);
    leser = std::make_unique<Gtk::Window>();
    leser->set_default_size(900, 760);
    // Closing just hides the window, so `leser` and `leserWeb` stay valid and the next link reuses
    // them.
    leser->set_hide_on_close(true);
    gtk_window_set_child(leser->gobj(), GTK_WIDGET(leserWeb));
  }
  // A gtkmm window leaves its application when hidden; each showing brings it back in.
  zurAnwendung(*leser);
  leser->set_title(titel);
  webkit_web_view_load_uri(leserWeb, ("phasenhof://app" + pfad).c_str());
  leser->present();
}
