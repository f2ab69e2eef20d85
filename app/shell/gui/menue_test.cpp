// The menu bar as a person uses it on a virtual display: the items and accelerators of every menu, Control+R
// and "Zurück" in the main window, the menu keys with the caret in a page's text field, the items of the
// benchmark window, the About box, and the deletion of stored data with its question.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/popovermenubar.h>
#include <nlohmann/json.hpp>

#include "gui_testhilfe.h"
#include "kern/kern.h"
#include "plattform/ordner.h"
#include "plattform/umgebung_testhilfe.h"
#include "plattform/uuid.h"
#include "plattform/vorgaben.h"
#include "shell/loeschen.h"
#include "shell/profi_fenster.h"
#include "shell/steuerung.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"

namespace {

namespace fs = std::filesystem;

// One line per item: menu title, item title, action, accelerator; "-" between sections.
std::vector<std::string> zeilen(GMenuModel* modell, const std::string& menue) {
  // Walks the model recursively. A section keeps the menu title it was given, a submenu passes its
  // own label down as the new title, so the lines come out in the order the menus show them.
  std::vector<std::string> aus;
  for (int i = 0; i < g_menu_model_get_n_items(modell); ++i) {
    // The link comes back as a new reference or as null, so each branch that gets one has to
    // release it before going on.
    if (GMenuModel* abschnitt = g_menu_model_get_item_link(modell, i, G_MENU_LINK_SECTION)) {
      // The separator goes in before a section, and only when lines already exist. Sections of 2
      // and 3 items thus give 2 lines, "-", 3 lines, with nothing before the first or after the
      // last.
      if (!aus.empty()) aus.push_back(menue + " | -");
      for (auto& z : zeilen(abschnitt, menue)) aus.push_back(z);
      g_object_unref(abschnitt);
      continue;
    }
    // Reads a string attribute of item i. A missing attribute, or one of another type, gives an
    // empty string; the "s" format hands out a copy, which is freed here.
    auto text = [&](const char* attribut) {
      gchar* wert = nullptr;
      if (!g_menu_model_get_item_attribute(modell, i, attribut, "s", &wert)) return std::string();
      std::string s = wert;
      g_free(wert);
      return s;
    };
    // The outer call starts with an empty title, so the label of each menu in the bar becomes the
    // first column. Menus get no "-" between them, because only sections add one.
    if (GMenuModel* unter = g_menu_model_get_item_link(modell, i, G_MENU_LINK_SUBMENU)) {
      for (auto& z : zeilen(unter, text("label"))) aus.push_back(z);
      g_object_unref(unter);
      continue;
    }
    std::string zeile = menue + " | " + text("label") + " | " + text("action");
    // An item without an accelerator ends after its action, with no empty fourth column: "Fenster
    // | Zoomen | app.zoomen".
    if (!text("accel").empty()) zeile += " | " + text("accel");
    aus.push_back(zeile);
  }
  return aus;
}

// Starts at the bar itself, whose entries are submenus; the empty title is replaced by their
// labels one level down.
std::vector<std::string> zeilen(Gtk::Application& app) { return zeilen(app.get_menubar()->gobj(), ""); }

using MenueTest = gui::Hauptfenster;

TEST_F(MenueTest, EveryMenuItemWithItsActionAndAccelerator) {
  std::vector<std::string> erwartet = {
      "Phasenhof | Über Phasenhof | app.ueber",
      "Phasenhof | Nach neuer Fassung sehen … | app.neueFassung",
      "Phasenhof | -",
      "Phasenhof | Datenschutz … | app.datenschutzZeigen",
      "Phasenhof | Gespeicherte Angaben löschen … | app.loeschen",
      "Phasenhof | -",
      "Phasenhof | Phasenhof ausblenden | app.ausblenden | <Control>h",
      "Phasenhof | Andere ausblenden | app.andereAusblenden | <Control><Alt>h",
      "Phasenhof | Alle einblenden | app.alleEinblenden",
      "Phasenhof | -",
      "Phasenhof | Phasenhof beenden | app.beenden | <Control>q",
      "Bearbeiten | Widerrufen | app.widerrufen | <Control>z",
      "Bearbeiten | Wiederholen | app.wiederholen | <Control><Shift>z",
      "Bearbeiten | -",
      "Bearbeiten | Ausschneiden | app.ausschneiden | <Control>x",
      "Bearbeiten | Kopieren | app.kopieren | <Control>c",
      "Bearbeiten | Einsetzen | app.einsetzen | <Control>v",
      "Bearbeiten | Alles auswählen | app.allesAuswaehlen | <Control>a",
      "Bearbeiten | -",
      "Bearbeiten | Suchen … | app.suchen | <Control>f",
      "Bearbeiten | Weitersuchen | app.weitersuchen | <Control>g",
      "Profi | Profi-Fenster öffnen | app.profiOeffnen | <Control>2",
      "Profi | -",
      "Profi | Rechnen | app.profiRechnen | <Control>r",
      "Profi | Abbrechen | app.profiAbbrechen | <Control>period",
      "Profi | -",
      "Profi | Öffnen … | app.profiDateiOeffnen | <Control>o",
      "Profi | Sichern | app.profiSichern | <Control>s",
      "Profi | Sichern unter … | app.profiSichernUnter | <Control><Shift>s",
      "Profi | -",
      "Profi | Tempo-Messung … | app.tempoOeffnen | <Control><Alt>t",
      "Profi | -",
      "Profi | Kommandozeile einrichten … | app.cliEinrichten",
      "Profi | Python-Paket einrichten … | app.pythonEinrichten",
      "Profi | Lokaler Dienst | app.dienstSchalten",
      "Ansicht | Startseite | app.start | <Control><Shift>h",
      "Ansicht | Zurück | app.zurueck | <Control>bracketleft",
      "Ansicht | Vor | app.vor | <Control>bracketright",
      "Ansicht | Neu laden | app.neu | <Control>r",
      "Fenster | Minimieren | app.minimieren | <Control>m",
      "Fenster | Zoomen | app.zoomen",
      "Fenster | Fenster schließen | app.fensterSchliessen | <Control>w",
      "Fenster | -",
      "Fenster | Phasenhof | app.hauptfensterZeigen | <Control>1",
      "Fenster | -",
      "Fenster | Phasenhof | app.fensterWaehlen",
  };
  // Joins the lines into one text, because googletest shows a line-by-line difference for texts of
  // several lines but prints two vectors whole. A missing item then stands out among its
  // neighbours.
  auto verbunden = [](const std::vector<std::string>& z) {
    std::string t;
    for (const auto& s : z) t += s + "\n";
    return t;
  };
  // The comparison covers order and separators too, so a moved item fails just as a renamed one
  // does. The model is read while the main window is the only one listed under "Fenster".
  EXPECT_EQ(verbunden(zeilen(*app)), verbunden(erwartet));

  // The accelerators that work are the application's; Control+R is one of its own.
  EXPECT_EQ(app->get_actions_for_accel("<Control>r"), std::vector<Glib::ustring>{"app.rechnenOderNeu"});
  EXPECT_EQ(app->get_accels_for_action("app.tempoOeffnen"), std::vector<Glib::ustring>{"<Control><Alt>t"});
  // Two items display Control+R, "Rechnen" and "Neu laden", but neither action may own the key.
  // The accelerator in the model is only what the menu shows; if one of these actions claimed the
  // key as well, it would compete with app.rechnenOderNeu.
  EXPECT_TRUE(app->get_accels_for_action("app.profiRechnen").empty());
  EXPECT_TRUE(app->get_accels_for_action("app.neu").empty());
  // The main window shows the bar.
  auto* haupt = dynamic_cast<Gtk::ApplicationWindow*>(steuerung->fenster());
  ASSERT_NE(haupt, nullptr);
  // The checks above read only the model, which exists whether or not a window displays it.
  EXPECT_TRUE(haupt->get_show_menubar());
  EXPECT_NE(gui::menueTitel(*haupt, "Profi"), nullptr);
}

TEST_F(MenueTest, ControlRReloadsTheMainWindowAndBackFollowsTheHistory) {
  // The enabled states below hold only with the main window in front: the page items are on,
  // calculating and cancelling are off, and both history directions are off because nothing has
  // been visited yet.
  ASSERT_TRUE(hauptfensterVorne());
  EXPECT_TRUE(gui::an(*steuerung, "neu"));
  EXPECT_TRUE(gui::an(*steuerung, "start"));
  EXPECT_FALSE(gui::an(*steuerung, "zurueck"));
  EXPECT_FALSE(gui::an(*steuerung, "vor"));
  EXPECT_FALSE(gui::an(*steuerung, "profiRechnen"));
  EXPECT_FALSE(gui::an(*steuerung, "profiAbbrechen"));

  Gtk::Window& haupt = *steuerung->fenster();
  // Created before the key is pressed, so that the load started by Control+R cannot pass before
  // anything watches for it.
  gui::Ladungen ladungen(web);

  // A marker in the page is gone after Control+R, because the page was loaded again.
  ASSERT_TRUE(gui::js(web, "window.marke = 42; return 1;").ok);
  ASSERT_TRUE(gui::tastatur(haupt, "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(ladungen.fertig("phasenhof://app/")) << ladungen.stand();
  // Results of gui::js are JSON text, so a string carries its own quotes: the word undefined
  // arrives as "undefined" with the quotes included, while a number such as 42 arrives bare.
  EXPECT_EQ(gui::js(web, "return typeof window.marke;").text, "\"undefined\"");

  // "Zurück" after a navigation, "Vor" after going back; Control+[ goes back.
  webkit_web_view_load_uri(web, "phasenhof://app/versuche");
  // The history state reaches the action some time after the load is asked for, hence the wait;
  // "vor" can then be checked at once.
  ASSERT_TRUE(gui::warteBis([&] { return gui::an(*steuerung, "zurueck"); }));
  EXPECT_FALSE(gui::an(*steuerung, "vor"));
  ASSERT_TRUE(ladungen.fertig("phasenhof://app/versuche")) << ladungen.stand();
  ASSERT_TRUE(gui::tastatur(haupt, "key --clearmodifiers ctrl+bracketleft"));
  // The history now holds two pages with the view on the first, so forward turns on and back turns
  // off. Back being off also shows that the earlier reload added no entry of its own.
  ASSERT_TRUE(gui::warteBis([&] { return gui::an(*steuerung, "vor"); }));
  EXPECT_FALSE(gui::an(*steuerung, "zurueck"));
  ASSERT_TRUE(ladungen.fertig("phasenhof://app/")) << ladungen.stand();
}

// With the caret in the playground's "Schaltung" field, the page takes every key it is given: the menu keys
// reach the menu all the same, and plain typing still goes to the field. Each step acts once the navigation
// of the step before has ended and the window has the focus.
TEST_F(MenueTest, MenuKeysWorkWithTheCaretInAPageField) {
  ASSERT_TRUE(hauptfensterVorne());
  Gtk::Window& haupt = *steuerung->fenster();
  gui::Ladungen ladungen(web);
  // Loads the playground and clicks into its field with the pointer; answers whether the field has the caret.
  auto insFeld = [&]() -> ::testing::AssertionResult {
    // Each failure returns a message of its own, which ASSERT_TRUE prints at the calling step. The
    // page is loaded anew on every call, so no step depends on the caret the step before left
    // behind.
    webkit_web_view_load_uri(web, "phasenhof://app/spielwiese");
    if (!ladungen.fertig("phasenhof://app/spielwiese"))
      return ::testing::AssertionFailure() << "playground not loaded: " << ladungen.stand();
    // The field's place once the page has laid it out (two frames drawn), asked of the loaded page.
    const gui::Ergebnis r = gui::js(web, "const f = document.getElementById('programm');"
                                         "await new Promise(w => requestAnimationFrame(() => requestAnimationFrame(w)));"
                                         "const b = f.getBoundingClientRect();"
                                         "return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)];");
    if (!r.ok) return ::testing::AssertionFailure() << "the field's place: " << r.text << " (" << ladungen.stand() << ")";
    // The answer is an array of the field's centre in page pixels, for example [400,300], measured
    // from the top left corner of the web view.
    const auto stelle = nlohmann::json::parse(r.text);
    graphene_rect_t rahmen;
    // The pointer needs a position in the X window, so the web view's place within the main window
    // has to be added to the place within the page.
    if (!gtk_widget_compute_bounds(GTK_WIDGET(web), GTK_WIDGET(haupt.gobj()), &rahmen))
      return ::testing::AssertionFailure() << "web view without bounds";
    double dx = 0, dy = 0;
    // The widget does not have to start at the corner of its surface, as with shadows drawn around
    // a window; this offset makes up the difference.
    gtk_native_get_surface_transform(GTK_NATIVE(haupt.gobj()), &dx, &dy);
    // With the web view at (0, 60), a surface offset of (12, 10) and a field centre of (400, 300),
    // the click goes to x = 12 + 400 = 412 and y = 70 + 300 = 370. No scale factor enters, so page
    // pixels and window pixels have to be the same size.
    const int x = int(rahmen.origin.x + dx) + stelle[0].get<int>(), y = int(rahmen.origin.y + dy) + stelle[1].get<int>();
    // This works only on X11 and only once the window has a surface, which it has here because it
    // is already in front.
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(haupt.gobj())));
    if (!gui::fokus(haupt)) return ::testing::AssertionFailure() << "the main window did not take the focus";
    // The move and the click are one xdotool command, so nothing else of this test comes between
    // them. A status other than 0 means that the command failed.
    if (gui::ausfuehren("xdotool mousemove --window " + std::to_string(xid) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " click 1") != 0)
      return ::testing::AssertionFailure() << "no click";
    // Declared outside the condition so that the last answer outlives the wait and can name the
    // element that had the focus instead.
    gui::Ergebnis aktiv;
    if (!gui::warteBis([&] {
          return (aktiv = gui::js(web, "return document.activeElement.id;")).text == "\"programm\"";
        }))
      return ::testing::AssertionFailure() << "the field did not take the caret: " << aktiv.text << " ("
                                           << ladungen.stand() << ")";
    return ::testing::AssertionSuccess();
  };

  // Typing reaches the field.
  ASSERT_TRUE(insFeld());
  // The click landed in the middle of the field, so the caret may stand inside the existing text;
  // End makes the typed characters an addition at its end.
  ASSERT_TRUE(gui::tastatur(haupt, "key --clearmodifiers End"));
  ASSERT_TRUE(gui::tastatur(haupt, "type --delay 20 .X1"));
  // The field starts out with H0.CX0-1, and typing .X1 gives H0.CX0-1.X1. The wait is needed
  // because the keys arrive one after another through the X server.
  EXPECT_TRUE(gui::warteBis(
      [&] { return gui::js(web, "return document.getElementById('programm').value;").text == "\"H0.CX0-1.X1\""; }));
  gui::bildschirmfoto("menue-tasten-im-feld");

  // Control+Shift+H: "Startseite".
  ASSERT_TRUE(gui::tastatur(haupt, "key --clearmodifiers ctrl+shift+h"));
  ASSERT_TRUE(ladungen.fertig("phasenhof://app/")) << ladungen.stand();

  // Control+R: "Neu laden" (a marker in the page is gone).
  ASSERT_TRUE(insFeld());
  // Set after insFeld, because that loads the page and would remove a marker set earlier.
  ASSERT_TRUE(gui::js(web, "window.marke = 42; return 1;").ok);
  ASSERT_TRUE(gui::tastatur(haupt, "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(ladungen.fertig("phasenhof://app/spielwiese")) << ladungen.stand();
  EXPECT_EQ(gui::js(web, "return typeof window.marke;").text, "\"undefined\"");

  // Control+[ after a navigation: "Zurück".
  ASSERT_TRUE(insFeld());
  // Going back must land on the start page that Control+Shift+H opened, not on the playground.
  // This holds only while neither the reload nor insFeld loading the address already shown adds a
  // second playground entry to the history.
  ASSERT_TRUE(gui::tastatur(haupt, "key --clearmodifiers ctrl+bracketleft"));
  ASSERT_TRUE(ladungen.fertig("phasenhof://app/")) << ladungen.stand();

  // Control+2: the Pro window comes to the front.
  ASSERT_TRUE(insFeld());
  // Comes last because it hands the front to another window, while every step before needs the
  // main window there.
  ASSERT_TRUE(gui::tastatur(haupt, "key --clearmodifiers ctrl+2"));
  EXPECT_TRUE(gui::warteBis([] { return ProfiFenster::istVorne(); }));
}

TEST_F(MenueTest, BenchmarkWindowHasTheBarAndDisablesThePageAndProItems) {
  ASSERT_TRUE(hauptfensterVorne());
  TempoFenster::zeigen();
  Gtk::Window* tempo = TempoFenster::fenster();
  // The window is asked for only after zeigen(); the pointer is checked here because all later
  // steps go through it.
  ASSERT_NE(tempo, nullptr);
  ASSERT_TRUE(gui::warteBis([&] { return tempo->get_mapped(); }));
  // The enabled state of the items follows the window in front, so being mapped is not enough.
  ASSERT_TRUE(gui::fokus(*tempo));
  EXPECT_EQ(tempo->get_title(), "Phasenhof Tempo-Messung");
  // A mapped window can still have a width of 0 until its first layout; comparing sizes before
  // that would fail by chance.
  ASSERT_TRUE(gui::warteBis([&] { return tempo->get_width() > 0; }));
  EXPECT_EQ(tempo->get_width(), 980);
  EXPECT_EQ(tempo->get_height(), 760);
  // The change of window reaches the actions with a delay. Once "neu" is off the rest is checked
  // without waiting, so all these actions have to be switched in the same pass.
  ASSERT_TRUE(gui::warteBis([&] { return !gui::an(*steuerung, "neu"); }));
  // The list includes rechnenOderNeu, the action that owns Control+R; with it off the key has
  // nothing to trigger, which the marker below confirms.
  for (const char* aus : {"start", "zurueck", "vor", "neu", "profiRechnen", "profiAbbrechen", "profiDateiOeffnen",
                          "profiSichern", "profiSichernUnter", "rechnenOderNeu"}) {
    EXPECT_FALSE(gui::an(*steuerung, aus)) << aus;
  }
  for (const char* ein : {"ueber", "neueFassung", "datenschutzZeigen", "loeschen", "profiOeffnen", "tempoOeffnen",
                          "cliEinrichten", "pythonEinrichten", "dienstSchalten", "hauptfensterZeigen"}) {
    EXPECT_TRUE(gui::an(*steuerung, ein)) << ein;
  }
  // Control+R does nothing here: the main view keeps its page state.
  ASSERT_TRUE(gui::js(web, "window.marke = 42; return 1;").ok);
  ASSERT_TRUE(gui::tastatur(*tempo, "key --clearmodifiers ctrl+r"));
  // There is no event to wait for when nothing should happen, so the main loop runs for 800 ms to
  // give an unwanted reload time to show.
  gui::pumpen(800);
  EXPECT_EQ(gui::js(web, "return window.marke;").text, "42");

  // The window menu lists both windows; its last item brings the main window back.
  auto liste = zeilen(*app);
  // One such line exists per open window: the first test expects one with the main window alone,
  // and here the benchmark window adds the second.
  EXPECT_EQ(std::count_if(liste.begin(), liste.end(),
                          [](const std::string& z) { return z.find("| app.fensterWaehlen") != std::string::npos; }),
            2);
  Gtk::Widget* titel = gui::menueTitel(*tempo, "Fenster");
  ASSERT_NE(titel, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*titel));
  Gtk::Widget* punkt = nullptr;
  // The item is looked up again on each round, since it may not be found until the menu has
  // opened; the assignment inside the condition keeps the widget for the click.
  ASSERT_TRUE(gui::warteBis([&] { return (punkt = gui::menuePunkt(*tempo, "Phasenhof")) != nullptr; }));
  gui::pumpen(300);
  gui::bildschirmfoto("menue-fenster");
  ASSERT_TRUE(gui::klickeAuf(*punkt));
  // The page items coming back on shows that the actions followed the change of window, not just
  // that the window was raised.
  ASSERT_TRUE(gui::warteBis([&] { return gui::an(*steuerung, "neu"); }));
  EXPECT_TRUE(steuerung->fenster()->is_active());
}

// A machine without a browser (no program for web addresses): "Nach neuer Fassung sehen …" says so where
// the user is, as a missing file manager is said: in an alert over the main window, in the benchmark
// window's message row.
TEST_F(MenueTest, UpdatePageWithoutABrowserSaysSo) {
  // Without this check the click would start a real browser and no message would appear. The name
  // is copied before the release, because it belongs to the app info object.
  if (GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https")) {
    const std::string name = g_app_info_get_name(browser);
    g_object_unref(browser);
    GTEST_SKIP() << "this machine opens web addresses with " << name;
  }
  // Both places show the same two sentences: the alert as title and secondary text, the message
  // row as one text with a line break between them.
  const std::string titel = "Der Browser ließ sich nicht öffnen.";
  const std::string text = "Die neue Fassung findest du unter https://phasenhof.example/mac.";
  // Takes the window as a parameter because the same steps run in both windows. It answers false
  // at the first step that fails, so the caller's ASSERT_TRUE stops the test.
  auto waehlen = [](Gtk::Window& fenster) {
    Gtk::Widget* menue = gui::menueTitel(fenster, "Phasenhof");
    if (!menue || !gui::klickeAuf(*menue)) return false;
    Gtk::Widget* punkt = nullptr;
    if (!gui::warteBis([&] { return (punkt = gui::menuePunkt(fenster, "Nach neuer Fassung sehen …")) != nullptr; }))
      return false;
    return gui::klickeAuf(*punkt);
  };

  Gtk::Window& haupt = *steuerung->fenster();
  ASSERT_TRUE(hauptfensterVorne());
  ASSERT_TRUE(waehlen(haupt));
  Gtk::MessageDialog* alarm = gui::warteAufDialog(titel);
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->property_secondary_text().get_value().raw(), text);
  // The alert has to belong to the main window, since that is where the item was chosen.
  EXPECT_EQ(alarm->get_transient_for(), &haupt);
  gui::pumpen(300);
  gui::bildschirmfoto("menue-kein-browser");
  gui::klicken(gui::knopf(*alarm, "OK"));
  // The alert must be gone before the second half, or the check there that no alert appeared would
  // find this one.
  ASSERT_TRUE(gui::warteBis([&] { return gui::dialog(titel) == nullptr; }));

  TempoFenster::zeigen();
  Gtk::Window* tempo = TempoFenster::fenster();
  ASSERT_NE(tempo, nullptr);
  ASSERT_TRUE(gui::warteBis([&] { return tempo->get_mapped(); }));
  ASSERT_TRUE(gui::fokus(*tempo));
  ASSERT_TRUE(waehlen(*tempo));
  // The message is checked first in the shared state and then in the window's texts, so a failure
  // tells whether it was never set or only not displayed. An absent message prints as empty.
  ASSERT_TRUE(gui::warteBis([&] { return Tempo::shared().meldung() == titel + "\n" + text; }))
      << Tempo::shared().meldung().value_or("");
  EXPECT_TRUE(gui::warteBis([&] { return gui::texte(*tempo).find(titel + "\n" + text) != std::string::npos; }));
  EXPECT_EQ(gui::dialog(titel), nullptr);
  gui::pumpen(300);
  gui::bildschirmfoto("tempo-kein-browser");
}

// The processor's OpenCL device counts as a graphics device here, from the application's start.
struct ProzessorAlsGrafik : gui::Hauptfenster {
  void SetUp() override {
    // Both variables have to be set before the base SetUp, which starts the application. If one
    // cannot be set, the assertion leaves here, and googletest then skips the test body.
    ASSERT_TRUE(plattform::testhilfe::umgebung("PH_OPENCL_CPU", "1"));
    // PoCL keeps its compiled kernels in this folder; under the build root they can be reused by
    // later runs.
    ASSERT_TRUE(plattform::testhilfe::umgebung("POCL_CACHE_DIR", (fs::path(PH_BUILD_ROOT) / "pocl-cache").string()));
    gui::Hauptfenster::SetUp();
  }
};

TEST_F(ProzessorAlsGrafik, AboutBoxFromTheApplicationMenu) {
  Gtk::Window& haupt = *steuerung->fenster();
  // The page first: a page that finishes loading takes the focus, and an open menu closes then.
  ASSERT_TRUE(hauptfensterVorne());
  Gtk::Widget* titel = gui::menueTitel(haupt, "Phasenhof");
  ASSERT_NE(titel, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*titel));
  Gtk::Widget* punkt = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (punkt = gui::menuePunkt(haupt, "Über Phasenhof")) != nullptr; }));
  gui::pumpen(300);
  gui::bildschirmfoto("menue-programm");
  ASSERT_TRUE(gui::klickeAuf(*punkt));
  Gtk::MessageDialog* ueber = gui::warteAufDialog("Phasenhof 0.9 Beta");
  ASSERT_NE(ueber, nullptr);
  EXPECT_TRUE(ueber->get_modal());
  std::string text = ueber->property_secondary_text().get_value();
  // A missing key gives an empty name, and the assertion below stops on it. Otherwise the test
  // would go on to expect an empty "Grafik" line.
  std::string gpu = Kern::faehigkeiten().value("gpu_name", "");
  ASSERT_FALSE(gpu.empty()) << Kern::faehigkeiten().dump();
  std::string erwartet = "Quantensimulation auf diesem Rechner, von der Phasenhof-Gruppe.\n\nRechenkern: " +
                         Kern::version() + "\nGrafik: " + gpu + "\nDicht auf diesem Rechner: ";
  // Only the beginning is compared, because what follows "Dicht auf diesem Rechner: " is left open
  // here. A text that is too short makes substr return less and fails the comparison without
  // throwing.
  EXPECT_EQ(text.substr(0, erwartet.size()), erwartet) << text;
  // The two line breaks pin down that the processor line closes its paragraph.
  EXPECT_NE(text.find("Prozessor: " + std::to_string(Kern::threads()) + " Rechenfäden\n\n"), std::string::npos);
  EXPECT_NE(gui::knopf(*ueber, "phasenhof.example"), nullptr);
  gui::pumpen(300);
  gui::bildschirmfoto("ueber");
  gui::klicken(gui::knopf(*ueber, "Fertig"));
  EXPECT_TRUE(gui::warteBis([] { return gui::dialog("Phasenhof 0.9 Beta") == nullptr; }));
}

// No OpenCL driver at all (an empty folder of drivers) from the application's start: the library finds no device.
struct OhneOpenClTreiber : gui::Hauptfenster {
  void SetUp() override {
    // XDG_RUNTIME_DIR has to be set, as a path cannot be built from a null pointer.
    const fs::path leer = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "keine-treiber";
    fs::create_directories(leer);
    // The OpenCL loader looks for its driver entries in this folder, so an empty one leaves it
    // without a platform.
    ASSERT_TRUE(plattform::testhilfe::umgebung("OCL_ICD_VENDORS", leer.string()));
    // The processor is allowed as a graphics device here as well, so the missing driver is the
    // only reason that none is found.
    ASSERT_TRUE(plattform::testhilfe::umgebung("PH_OPENCL_CPU", "1"));
    gui::Hauptfenster::SetUp();
  }
};

TEST_F(OhneOpenClTreiber, AboutBoxWithoutAGraphicsDevice) {
  // Activates the action directly; the way through the menu is covered by the test before.
  app->activate_action("ueber");
  Gtk::MessageDialog* ueber = gui::warteAufDialog("Phasenhof 0.9 Beta");
  ASSERT_NE(ueber, nullptr);
  std::string text = ueber->property_secondary_text().get_value();
  // The processor line follows directly on the "Rechenkern" line, so comparing this beginning also
  // proves that neither "Grafik" nor "Dicht auf diesem Rechner" stands between them.
  std::string erwartet = "Quantensimulation auf diesem Rechner, von der Phasenhof-Gruppe.\n\nRechenkern: " +
                         Kern::version() + "\nProzessor: " + std::to_string(Kern::threads()) + " Rechenfäden\n\n";
  EXPECT_EQ(text.substr(0, erwartet.size()), erwartet) << text;
}

// Everything "Gespeicherte Angaben löschen …" forgets, and what it keeps.
struct Gespeichert {
  // The deletion must clear these six. The test fills the struct by position, and since all fields
  // are bool, a changed order would still compile and silently swap their meaning.
  bool verlauf, tempo, tempoPython, entwurf, seite, bericht;
  // These two must survive the deletion: the confirmed privacy notice and the remembered window
  // size.
  bool datenschutz, fenstergroesse;
  bool operator==(const Gespeichert&) const = default;
};

// Lets googletest print a failed comparison with field names instead of raw bytes. A new field is
// compared by the defaulted operator at once but has to be added here by hand.
std::ostream& operator<<(std::ostream& aus, const Gespeichert& g) {
  return aus << "verlauf " << g.verlauf << " tempo " << g.tempo << " tempoPython " << g.tempoPython << " entwurf "
             << g.entwurf << " seite " << g.seite << " bericht " << g.bericht << " datenschutz " << g.datenschutz
             << " fenstergroesse " << g.fenstergroesse;
}

TEST_F(MenueTest, DeletionAsksThenForgetsWhatWasStored) {
  auto& vorgaben = plattform::Vorgaben::global();
  // A run file by the name the history gives it: the deletion removes no other.
  const fs::path lauf = plattform::datenOrdner() / "Verlauf" / (plattform::Uuid::neu().text() + ".json");
  fs::create_directories(lauf.parent_path());
  // The stream is a temporary, so the file is written and closed at the end of the statement,
  // before anything looks for it.
  std::ofstream(lauf) << "{}";
  std::ofstream(tempo_ablage::ordner() / "letzter.json")
      << R"({"datum": "2026-12-13T06:00:00Z", "dauer": 1, "faelle": [], "gegner": [], "hinweise": [], "mac": {},
             "umfang": "kurz", "vollstaendig": true})";
  vorgaben.setzeText("tempoPython", "/opt/py/bin/python3");
  vorgaben.setzeText("profiEntwurfText", "QUBITS 1\nH 0\n");
  vorgaben.setzeText("fenster.Phasenhof", "1320x900");
  // The shared object must already hold a report, so that the later check covers the copy in
  // memory and not just the file.
  ASSERT_TRUE(Tempo::shared().bericht());
  // A length of 1 shows that the page's storage was empty before and now holds only this key.
  ASSERT_EQ(gui::js(web, "localStorage.setItem('baustufe', '3'); return localStorage.length;").text, "1");

  // Reads everything afresh on each call, from files, settings, page and shared state, so the same
  // function serves before the question, after cancelling and after deleting.
  auto stand = [&] {
    return Gespeichert{fs::exists(lauf),
                       fs::exists(plattform::datenOrdner() / "Tempo" / "letzter.json"),
                       vorgaben.text("tempoPython").has_value(),
                       vorgaben.text("profiEntwurfText").has_value(),
                       gui::js(web, "return localStorage.getItem('baustufe');").text == "\"3\"",
                       Tempo::shared().bericht().has_value(),
                       vorgaben.ganzzahl("datenschutzHinweisBestaetigt") == 1,
                       vorgaben.text("fenster.Phasenhof").has_value()};
  };
  const Gespeichert alles{true, true, true, true, true, true, true, true};
  // Everything has to be there first; otherwise a false after the deletion could mean that the
  // value was never stored. The privacy notice is not set in this test, so it must already count
  // as confirmed here.
  ASSERT_EQ(stand(), alles);

  Gtk::Window& haupt = *steuerung->fenster();
  ASSERT_TRUE(gui::fokus(haupt));
  app->activate_action("loeschen");
  Gtk::MessageDialog* frage = gui::warteAufDialog("Gespeicherte Angaben löschen?");
  ASSERT_NE(frage, nullptr);
  EXPECT_EQ(frage->get_transient_for(), &haupt);
  EXPECT_NE(frage->property_secondary_text().get_value().find("die die Seiten auf diesem Rechner gemerkt haben."),
            std::string::npos);
  Gtk::Button* loeschen = gui::knopf(*frage, "Löschen");
  ASSERT_NE(loeschen, nullptr);
  EXPECT_TRUE(loeschen->has_css_class("destructive-action"));
  gui::pumpen(300);
  gui::bildschirmfoto("loeschen-frage");
  gui::klicken(gui::knopf(*frage, "Abbrechen"));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog("Gespeicherte Angaben löschen?") == nullptr; }));
  // Gives a deletion wrongly started by "Abbrechen" time to take effect before the state is
  // compared.
  gui::pumpen(500);
  EXPECT_EQ(stand(), alles);

  // "Löschen": the page is loaded again before "Gelöscht" shows.
  int ladungen = 0;
  // The plus sign turns the lambda into a plain function pointer, which cannot capture, so the
  // counter travels as user data. Only the start event counts, because one load reports several
  // events.
  g_signal_connect(web, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer d) {
    if (e == WEBKIT_LOAD_STARTED) ++*static_cast<int*>(d);
  }), &ladungen);
  ASSERT_TRUE(gui::js(web, "window.marke = 42; return 1;").ok);
  app->activate_action("loeschen");
  frage = gui::warteAufDialog("Gespeicherte Angaben löschen?");
  ASSERT_NE(frage, nullptr);
  gui::klicken(gui::knopf(*frage, "Löschen"));
  Gtk::MessageDialog* geloescht = gui::warteAufDialog("Gelöscht");
  ASSERT_NE(geloescht, nullptr);
  // The reload was asked for before the alert: the view is loading or has loaded.
  EXPECT_TRUE(ladungen == 1 || webkit_web_view_is_loading(web));
  ASSERT_TRUE(gui::warteBis([&] { return ladungen == 1; }));
  EXPECT_EQ(geloescht->property_secondary_text().get_value(), "Die gemerkten Angaben sind entfernt.");
  EXPECT_EQ(geloescht->get_transient_for(), &haupt);
  // The script below has to run in the new page, so the load must have finished first.
  ASSERT_TRUE(gui::geladen(web));
  EXPECT_EQ(gui::js(web, "return typeof window.marke;").text, "\"undefined\"");
  // The first six are gone and the last two remain. The extra parentheses keep the macro from
  // splitting the braces at their commas.
  EXPECT_EQ(stand(), (Gespeichert{false, false, false, false, false, false, true, true}));
  gui::pumpen(300);
  gui::bildschirmfoto("loeschen-geloescht");
  gui::klicken(gui::knopf(*geloescht, "OK"));
}

}  // namespace
