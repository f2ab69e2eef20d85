// The local-service switch of the "Profi" menu as a person uses it on a virtual display: switched on it
// shows its port with a check mark and alert 16, whose copy button puts the curl line on the clipboard;
// switched off it reads "Lokaler Dienst" again and shows alert 14. Started or stopped elsewhere in the
// process, the item follows without an alert.
#include <gtest/gtest.h>
#include <optional>
#include <gtkmm/messagedialog.h>

#include "gui_hilfe.h"
#include "shell/lokaler_dienst.h"
#include "shell/steuerung.h"

namespace {

Gtk::Widget* finde(Gtk::Widget& wurzel, const std::function<bool(Gtk::Widget&)>& passt) {
  if (passt(wurzel)) return &wurzel;
  for (Gtk::Widget* k = wurzel.get_first_child(); k; k = k->get_next_sibling()) {
    if (Gtk::Widget* w = finde(*k, passt)) return w;
  }
  return nullptr;
}

bool klickeAuf(Gtk::Widget& ziel) {
  GtkNative* nativ = gtk_widget_get_native(ziel.gobj());
  graphene_rect_t r;
  if (!nativ || !gtk_widget_compute_bounds(ziel.gobj(), GTK_WIDGET(nativ), &r)) return false;
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(nativ, &dx, &dy);
  int x = int(r.origin.x + r.size.width / 2 + dx), y = int(r.origin.y + r.size.height / 2 + dy);
  return gui::ausfuehren("xdotool mousemove --window " +
                         std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(nativ))) + " " +
                         std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
}

Gtk::Widget* menueTitel(Gtk::Window& fenster, const std::string& titel) {
  return finde(fenster, [&](Gtk::Widget& w) {
    auto* l = dynamic_cast<Gtk::Label*>(&w);
    return l && l->get_text().raw() == titel && gtk_widget_get_ancestor(w.gobj(), GTK_TYPE_POPOVER_MENU_BAR);
  });
}

// An item of an open menu and whether it shows a check mark.
struct Punkt {
  Gtk::Widget* knopf = nullptr;
  bool haken = false;
};

Punkt menuePunkt(Gtk::Window& fenster, const std::string& titel) {
  Punkt p;
  p.knopf = finde(fenster, [&](Gtk::Widget& w) {
    if (std::string(G_OBJECT_TYPE_NAME(w.gobj())) != "GtkModelButton" || !w.get_mapped()) return false;
    gchar* text = nullptr;
    g_object_get(w.gobj(), "text", &text, nullptr);
    bool gleich = text && titel == text;
    g_free(text);
    return gleich;
  });
  if (p.knopf) {
    gboolean aktiv = FALSE;
    g_object_get(p.knopf->gobj(), "active", &aktiv, nullptr);
    p.haken = aktiv;
  }
  return p;
}

Gtk::MessageDialog* dialog(const std::string& titel) {
  for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
    auto* d = dynamic_cast<Gtk::MessageDialog*>(w);
    if (d && d->get_mapped() && d->property_text().get_value().raw() == titel) return d;
  }
  return nullptr;
}

std::string zwischenablage() {
  struct Stand {
    bool fertig = false;
    std::string text;
  } stand;
  GdkClipboard* ablage = gdk_display_get_clipboard(gdk_display_get_default());
  gdk_clipboard_read_text_async(ablage, nullptr, [](GObject* quelle, GAsyncResult* res, gpointer d) {
    auto* s = static_cast<Stand*>(d);
    char* t = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(quelle), res, nullptr);
    s->text = t ? t : "";
    g_free(t);
    s->fertig = true;
  }, &stand);
  gui::warteBis([&] { return stand.fertig; }, 10000);
  return stand.text;
}

using DienstSchalter = gui::Hauptfenster;

TEST_F(DienstSchalter, OnWithPortAndCopyTextOffWithAlert14) {
  Gtk::Window& haupt = *steuerung->fenster();
  GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(haupt.gobj()));
  gui::ausfuehren("xdotool windowfocus --sync " + std::to_string(gdk_x11_surface_get_xid(flaeche)));
  ASSERT_TRUE(gui::kopfGemalt(haupt));

  auto oeffnen = [&] {
    Gtk::Widget* titel = menueTitel(haupt, "Profi");
    ASSERT_NE(titel, nullptr);
    ASSERT_TRUE(klickeAuf(*titel));
    ASSERT_TRUE(gui::warteBis([&] { return menuePunkt(haupt, "Tempo-Messung …").knopf != nullptr; }));
  };

  oeffnen();
  Punkt aus = menuePunkt(haupt, "Lokaler Dienst");
  ASSERT_NE(aus.knopf, nullptr);
  EXPECT_FALSE(aus.haken);
  ASSERT_TRUE(klickeAuf(*aus.knopf));
  Gtk::MessageDialog* an = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (an = dialog("Lokaler Dienst an")) != nullptr; }));
  ASSERT_TRUE(LokalerDienst::shared().laeuft());
  int port = LokalerDienst::shared().port();
  std::string adresse = "http://127.0.0.1:" + std::to_string(port);
  std::string text = an->property_secondary_text().get_value();
  EXPECT_EQ(text.rfind("Nur auf diesem Rechner erreichbar unter " + adresse + ". Wege:\n\nGET  /v1/info\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\n\nDazu /api/… wie auf phasenhof.example. Anfragen aus Webseiten im Browser weist der Dienst "
                      "ab. Er läuft, bis du ihn ausschaltest oder die App beendest."),
            std::string::npos);
  gui::klicken(gui::knopf(*an, "Befehl kopieren"));
  ASSERT_TRUE(gui::warteBis([&] { return dialog("Lokaler Dienst an") == nullptr; }));
  EXPECT_EQ(zwischenablage(), "curl -s " + adresse + "/v1/info");

  oeffnen();
  Punkt ein = menuePunkt(haupt, "Lokaler Dienst (127.0.0.1:" + std::to_string(port) + ")");
  ASSERT_NE(ein.knopf, nullptr);
  EXPECT_TRUE(ein.haken);
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-an");
  ASSERT_TRUE(klickeAuf(*ein.knopf));
  Gtk::MessageDialog* weg = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (weg = dialog("Lokaler Dienst aus")) != nullptr; }));
  EXPECT_EQ(weg->property_secondary_text().get_value(), "Der Dienst nimmt keine Anfragen mehr an.");
  EXPECT_EQ(gui::knopf(*weg, "Befehl kopieren"), nullptr);
  EXPECT_FALSE(LokalerDienst::shared().laeuft());
  gui::pumpen(300);
  gui::bildschirmfoto("dienst-aus");
  gui::klicken(gui::knopf(*weg, "Fertig"));

  oeffnen();
  Punkt wieder = menuePunkt(haupt, "Lokaler Dienst");
  ASSERT_NE(wieder.knopf, nullptr);
  EXPECT_FALSE(wieder.haken);
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-aus");
}

TEST_F(DienstSchalter, TheItemFollowsAServiceStartedAndStoppedElsewhere) {
  Gtk::Window& haupt = *steuerung->fenster();
  GdkSurface* flaeche = gtk_native_get_surface(GTK_NATIVE(haupt.gobj()));
  gui::ausfuehren("xdotool windowfocus --sync " + std::to_string(gdk_x11_surface_get_xid(flaeche)));
  ASSERT_TRUE(gui::kopfGemalt(haupt));
  auto oeffnen = [&] {
    Gtk::Widget* titel = menueTitel(haupt, "Profi");
    ASSERT_NE(titel, nullptr);
    ASSERT_TRUE(klickeAuf(*titel));
    ASSERT_TRUE(gui::warteBis([&] { return menuePunkt(haupt, "Tempo-Messung …").knopf != nullptr; }));
  };
  auto schliessen = [&] {
    gui::ausfuehren("xdotool key Escape");
    ASSERT_TRUE(gui::warteBis([&] { return menuePunkt(haupt, "Tempo-Messung …").knopf == nullptr; }));
  };

  // Not through the menu: as a script's driver or another part of the application would.
  std::optional<std::optional<std::string>> gestartet;
  LokalerDienst::shared().starten([&](std::optional<std::string> fehler) { gestartet = fehler; });
  ASSERT_TRUE(gui::warteBis([&] { return gestartet.has_value(); }));
  ASSERT_FALSE(gestartet->has_value()) << **gestartet;
  const std::string titelAn = "Lokaler Dienst (127.0.0.1:" + std::to_string(LokalerDienst::shared().port()) + ")";
  oeffnen();
  Punkt an;
  ASSERT_TRUE(gui::warteBis([&] { return (an = menuePunkt(haupt, titelAn)).knopf != nullptr; }, 5000));
  EXPECT_TRUE(an.haken);
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-fremd-an");
  schliessen();

  LokalerDienst::shared().anhalten();
  gui::pumpen(100);
  oeffnen();
  Punkt aus = menuePunkt(haupt, "Lokaler Dienst");
  ASSERT_NE(aus.knopf, nullptr);
  EXPECT_FALSE(aus.haken);
  EXPECT_EQ(menuePunkt(haupt, titelAn).knopf, nullptr);
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-fremd-aus");
  schliessen();
  EXPECT_EQ(dialog("Lokaler Dienst an"), nullptr);
  EXPECT_EQ(dialog("Lokaler Dienst aus"), nullptr);
}

}  // namespace
