// The menu and the main window's links as they reach the Pro window, used as a person would on a virtual
// display: Control+R computes while the Pro window is in front (and leaves the page alone), Control+.
// cancels, a playground link hands its circuit over to the Pro window, and deleting the stored data empties
// the Pro window's history list.
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/textview.h>
#include <nlohmann/json.hpp>

#include "gui_testhilfe.h"
#include "profi/fortschritt.h"
#include "profi/profi_testhilfe.h"
#include "profi/profi.h"
#include "profi/views/verlauf_liste.h"
#include "shell/profi_fenster.h"
#include "shell/steuerung.h"

namespace {

constexpr const char* kBell = "QUBITS 2\nH 0\nCX 0 1\n";

// Every widget of type W below `wurzel`.
template <typename W>
void alle(Gtk::Widget& wurzel, std::vector<W*>& aus) {
  if (auto* w = dynamic_cast<W*>(&wurzel)) aus.push_back(w);
  for (Gtk::Widget* k = wurzel.get_first_child(); k; k = k->get_next_sibling()) alle(*k, aus);
}

int zeilen(Gtk::Window& profi) {
  std::vector<VerlaufZeile*> z;
  alle(profi, z);
  return static_cast<int>(z.size());
}

// The text of the editor of the Pro window (its first text view).
std::string editorText(Gtk::Window& profi) {
  std::vector<Gtk::TextView*> t;
  alle(profi, t);
  return t.empty() ? "<kein Editor>" : std::string(t.front()->get_buffer()->get_text());
}

struct ProfiMenue : gui::Hauptfenster {
  Gtk::Window& haupt() { return *steuerung->fenster(); }

  Gtk::Window& profiZeigen() {
    app->activate_action("profiOeffnen");
    EXPECT_TRUE(gui::warteBis([] { return ProfiFenster::fenster() && ProfiFenster::fenster()->get_mapped(); }));
    Gtk::Window& f = *ProfiFenster::fenster();
    EXPECT_TRUE(gui::fokus(f));
    return f;
  }

  // Adds a link to the page and clicks it with the pointer.
  void linkKlicken(const std::string& href) {
    auto r = gui::js(web, "document.getElementById('pruefung')?.remove();"
                          "const a = document.createElement('a'); a.id = 'pruefung'; a.textContent = 'Zur Spielwiese';"
                          "a.href = " + nlohmann::json(href).dump() + ";"
                          "a.style = 'position:fixed;left:20px;top:20px;z-index:9;background:#fff;padding:10px';"
                          "document.body.append(a);"
                          "await new Promise(f => requestAnimationFrame(() => requestAnimationFrame(f)));"
                          "const r = a.getBoundingClientRect();"
                          "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];");
    ASSERT_TRUE(r.ok) << r.text;
    auto stelle = nlohmann::json::parse(r.text);
    graphene_rect_t rahmen;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(web), GTK_WIDGET(haupt().gobj()), &rahmen));
    double dx = 0, dy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(haupt().gobj()), &dx, &dy);
    int x = int(rahmen.origin.x + dx) + stelle[0].get<int>(), y = int(rahmen.origin.y + dy) + stelle[1].get<int>();
    auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(haupt().gobj())));
    ASSERT_EQ(gui::ausfuehren("xdotool mousemove --window " + std::to_string(xid) + " " + std::to_string(x) + " " +
                              std::to_string(y) + " click 1"),
              0);
  }
};

TEST_F(ProfiMenue, ControlRComputesInTheProWindowAndControlDotCancels) {
  ASSERT_TRUE(hauptfensterVorne());
  ASSERT_TRUE(gui::js(web, "window.marke = 42; return 1;").ok);

  Gtk::Window& profi = profiZeigen();
  ASSERT_TRUE(profi.is_active());
  Profi& m = Profi::shared();
  m.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  const size_t vorher = m.verlauf().size();
  EXPECT_TRUE(gui::an(*steuerung, "profiRechnen"));
  EXPECT_FALSE(gui::an(*steuerung, "profiAbbrechen"));
  EXPECT_FALSE(gui::an(*steuerung, "neu"));

  ASSERT_TRUE(gui::tastatur(profi, "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().size() == vorher + 1 && !m.laeuft(); }));
  EXPECT_EQ(m.verlauf().front().titel, "Bell");
  EXPECT_EQ(m.auswahl(), m.verlauf().front().id);
  // The page in the main window was not loaded again.
  EXPECT_EQ(gui::js(web, "return typeof window.marke;").text, "\"number\"");

  // A long run: "Rechnen" gives way to "Abbrechen", and Control+. stops it without an entry.
  profi_test::langerLauf(m, "lang");
  ASSERT_TRUE(gui::tastatur(profi, "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(gui::warteBis([&] { return m.laeuft() && Fortschritt::shared().wert() > 0; }));
  EXPECT_FALSE(gui::an(*steuerung, "profiRechnen"));
  EXPECT_TRUE(gui::an(*steuerung, "profiAbbrechen"));
  gui::pumpen(300);
  gui::bildschirmfoto("profi-menue-rechnet");
  ASSERT_TRUE(gui::tastatur(profi, "key --clearmodifiers ctrl+period"));
  ASSERT_TRUE(gui::warteBis([&] { return !m.laeuft(); }));
  EXPECT_EQ(m.meldung(), "Abgebrochen.");
  EXPECT_TRUE(m.meldungNeutral());
  EXPECT_EQ(m.verlauf().size(), vorher + 1);
  EXPECT_TRUE(gui::an(*steuerung, "profiRechnen"));
  EXPECT_FALSE(gui::an(*steuerung, "profiAbbrechen"));
  gui::pumpen(300);
  gui::bildschirmfoto("profi-menue-abgebrochen");

  // Back in the main window Control+R reloads the page and computes nothing.
  ASSERT_TRUE(gui::tastatur(haupt(), "key --clearmodifiers ctrl+r"));
  ASSERT_TRUE(gui::warteBis([&] { return gui::js(web, "return typeof window.marke;").text == "\"undefined\""; }));
  EXPECT_FALSE(m.laeuft());
  EXPECT_EQ(m.verlauf().size(), vorher + 1);
}

TEST_F(ProfiMenue, APlaygroundLinkHandsItsCircuitToTheProWindow) {
  ASSERT_TRUE(hauptfensterVorne());
  const std::string seite = webkit_web_view_get_uri(web);

  // A refused circuit (61 qubits) opens the Pro window as it was, without a message.
  linkKlicken("phasenhof://app/profi?qubits=61&programm=H0");
  ASSERT_TRUE(gui::warteBis([] { return ProfiFenster::fenster() && ProfiFenster::fenster()->get_mapped(); }));
  Gtk::Window& profi = *ProfiFenster::fenster();
  const std::string erster = Profi::shared().text();
  EXPECT_EQ(Profi::shared().text().find("Spielwiese"), std::string::npos);
  EXPECT_FALSE(Profi::shared().meldung());
  EXPECT_EQ(profi.get_title().raw(), "Phasenhof Profi · " + Profi::shared().titel());

  // Without a window manager the Pro window lies over the page: closed, it uncovers the link again.
  profi.close();
  ASSERT_TRUE(gui::warteBis([&] { return !profi.get_mapped(); }));
  ASSERT_TRUE(gui::fokus(haupt()));
  linkKlicken("phasenhof://app/profi?qubits=2&programm=H0.CX0-1");
  const std::string erwartet = "# Aus der Spielwiese\nQUBITS 2\nH 0\nCX 0 1\n";
  ASSERT_TRUE(gui::warteBis([&] { return Profi::shared().text() == erwartet; })) << Profi::shared().text();
  ASSERT_TRUE(gui::warteBis([&] { return profi.get_title().raw() == "Phasenhof Profi · Spielwiese, 2 Qubits"; }))
      << profi.get_title();
  EXPECT_TRUE(gui::warteBis([&] { return profi.get_mapped(); }));  // focus is the window manager's
  EXPECT_TRUE(gui::warteBis([&] { return editorText(profi) == erwartet; })) << editorText(profi);
  EXPECT_EQ(Profi::shared().format(), ProgrammFormat::eigen);
  EXPECT_FALSE(Profi::shared().datei());
  EXPECT_NE(erster, erwartet);
  // The page stays where it was.
  EXPECT_EQ(webkit_web_view_get_uri(web), seite);
  gui::pumpen(500);
  gui::bildschirmfoto("profi-menue-spielwiese");
}

TEST_F(ProfiMenue, DeletingStoredDataEmptiesTheProWindowsList) {
  Gtk::Window& profi = profiZeigen();
  Profi& m = Profi::shared();
  m.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  for (int i = 0; i < 2; ++i) {
    m.rechnen();
    ASSERT_TRUE(gui::warteBis([&] { return m.verlauf().size() == size_t(i + 1) && !m.laeuft(); }));
  }
  ASSERT_TRUE(gui::warteBis([&] { return zeilen(profi) == 2; })) << zeilen(profi);
  gui::pumpen(300);
  gui::bildschirmfoto("profi-menue-vor-loeschen");

  app->activate_action("loeschen");
  Gtk::MessageDialog* frage = gui::warteAufDialog("Gespeicherte Angaben löschen?");
  ASSERT_NE(frage, nullptr);
  gui::klicken(gui::knopf(*frage, "Löschen"));
  Gtk::MessageDialog* geloescht = gui::warteAufDialog("Gelöscht");
  ASSERT_NE(geloescht, nullptr);
  EXPECT_TRUE(m.verlauf().empty());
  EXPECT_FALSE(m.auswahl());
  EXPECT_TRUE(gui::warteBis([&] { return zeilen(profi) == 0; })) << zeilen(profi);
  EXPECT_TRUE(profi.get_visible());
  gui::pumpen(300);
  gui::bildschirmfoto("profi-menue-geloescht");
  gui::klicken(gui::knopf(*geloescht, "OK"));
}

}  // namespace
