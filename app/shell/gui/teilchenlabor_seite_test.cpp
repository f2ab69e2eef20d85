// The particle-lab page in the main window: a 16-site lab run and a 40-site wall on the real library.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_testhilfe.h"
#include "plattform/vorgaben.h"
#include "shell/steuerung.h"

namespace {

// The states in which a job of the page has ended.
const std::vector<std::string> kEnde = {"fertig", "fehlgeschlagen", "abgebrochen", "abgelehnt"};

class TeilchenlaborSeite : public ::testing::Test {
 protected:
  void SetUp() override {
    app = gui::anwendung();
    plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
    steuerung = std::make_unique<Steuerung>(app);
    steuerung->starten();
    web = steuerung->web();
    ASSERT_TRUE(gui::geladen(web));
    gui::Ladungen ladungen(web);
    webkit_web_view_load_uri(web, "phasenhof://app/teilchenlabor");
    ASSERT_TRUE(ladungen.fertig("phasenhof://app/teilchenlabor")) << ladungen.stand();
  }

  std::string text(const std::string& id) {
    return gui::js(web, "const e = document.getElementById('" + id + "'); return e ? e.textContent : null;").text;
  }

  void ausfuehren(const std::string& skript) {
    auto r = gui::js(web, skript + " return true;");
    ASSERT_TRUE(r.ok) << r.text;
  }

  // Waits in the page until the element's text is one of `ende` and answers that text (as JSON), or what
  // the call answered when it did not come within `ms`: one script call for the whole wait, where asking
  // again and again would have the view make thousands of script values on a slow machine.
  std::string warteAufText(const std::string& id, const std::vector<std::string>& ende, int ms,
                           gui::Ort ort = gui::Ort::hier()) {
    const gui::Ergebnis r = gui::js(
        web,
        "const e = document.getElementById('" + id + "'); const ende = " + nlohmann::json(ende).dump() + ";"
        "await new Promise((fertig) => {"
        "  const pruefen = () => { if (ende.includes(e.textContent)) fertig(); };"
        "  new MutationObserver(pruefen).observe(e, {childList: true, characterData: true, subtree: true});"
        "  pruefen();"
        "});"
        "return e.textContent;",
        ms, ort);
    return r.ok ? r.text : "(" + r.text + ")";
  }

  // Scrolls the heat map into the middle of the view, lets the page render two frames, then waits until the
  // window shows the map's top-left cell (dark blue) where the page placed it.
  bool heatmapGemalt() {
    auto r = gui::js(web, "const c = document.querySelector('#dichte .karte rect'); c.scrollIntoView({block: 'center'});"
                          "await new Promise(f => requestAnimationFrame(() => requestAnimationFrame(f)));"
                          "const b = c.getBoundingClientRect(); return [Math.round(b.x) + 2, Math.round(b.y) + 2];");
    if (!r.ok) return false;
    const auto stelle = nlohmann::json::parse(r.text);
    Gtk::Window& fenster = *steuerung->fenster();
    graphene_rect_t rahmen;
    if (!gtk_widget_compute_bounds(GTK_WIDGET(web), GTK_WIDGET(fenster.gobj()), &rahmen)) return false;
    double dx = 0, dy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(fenster.gobj()), &dx, &dy);
    const int x = int(rahmen.origin.x + dx) + stelle[0].get<int>(), y = int(rahmen.origin.y + dy) + stelle[1].get<int>();
    return gui::warteBis([&] {
      const gui::Farbe f = gui::pixel(fenster, x, y);
      return std::abs(f.rot - 30) < 12 && std::abs(f.gruen - 75) < 12 && std::abs(f.blau - 180) < 12;
    });
  }

  Glib::RefPtr<Gtk::Application> app;
  std::unique_ptr<Steuerung> steuerung;
  WebKitWebView* web = nullptr;
};

TEST_F(TeilchenlaborSeite, FormOffersOnlyAllowedCombinations) {
  auto optionen = [&](const std::string& id) {
    return gui::js(web, "return [...document.getElementById('" + id + "').options].map((o) => o.value).join(',');").text;
  };
  EXPECT_EQ(optionen("labor-plaetze"), "\"16,20,24,28,30,32\"");
  EXPECT_EQ(optionen("labor-wechselwirkung"), "\"0,5,10,15,20,25,30\"");
  EXPECT_EQ(optionen("wand-plaetze"), "\"40,60\"");
  ausfuehren("const p = document.getElementById('labor-plaetze'); p.value = '32'; p.dispatchEvent(new Event('change'));");
  EXPECT_EQ(optionen("labor-schritte"), "\"40\"");
  ausfuehren("const s = document.getElementById('labor-start'); s.value = 'paar'; s.dispatchEvent(new Event('change'));");
  EXPECT_EQ(optionen("labor-plaetze"), "\"16,20,24,28,30,32,60\"");
  EXPECT_EQ(optionen("labor-schritte"), "\"40,80,120\"");
}

// The lab and the wall are two cards one below the other: apart as the cards of a grid are, not touching.
TEST_F(TeilchenlaborSeite, TheTwoCardsStandApart) {
  const auto rand = nlohmann::json::parse(
      gui::js(web, "const a = document.getElementById('labor').getBoundingClientRect();"
                   "const b = document.getElementById('wandversuch').getBoundingClientRect();"
                   "return {luecke: b.top - a.bottom, links: b.left - a.left, breite: b.width - a.width};")
          .text);
  EXPECT_GE(rand["luecke"].get<double>(), 12) << rand;
  EXPECT_EQ(rand["links"].get<double>(), 0) << rand;
  EXPECT_EQ(rand["breite"].get<double>(), 0) << rand;
  ausfuehren("document.getElementById('wandversuch').scrollIntoView({block: 'center'});"
             "await new Promise(f => requestAnimationFrame(() => requestAnimationFrame(f)));");
  ASSERT_TRUE(gui::textGemalt(*steuerung->fenster()));
  gui::pumpen(500);
  gui::bildschirmfoto("teilchenlabor-karten");
}

TEST_F(TeilchenlaborSeite, LabDrawsTheHeatMapAndTheWallListsItsRows) {
  ausfuehren("document.getElementById('start-labor').click();");
  ASSERT_EQ(warteAufText("status-labor", kEnde, 60000), "\"fertig\"") << text("fehler");
  EXPECT_EQ(text("teilchen"), "\"8\"");
  EXPECT_EQ(text("feld"), "\"12.870\"");
  EXPECT_EQ(text("pruefung").find("\"exakte Lösung freier Fermionen"), 0u) << text("pruefung");
  // The heat map's top-left cell (an occupied site at the start) is dark, its top-right cell white.
  EXPECT_EQ(gui::js(web, "const z = [...document.querySelectorAll('#dichte .karte rect')];"
                         "return [z.length, z[0].getAttribute('fill'), z[15].getAttribute('fill')];")
                .text,
            R"x([336,"rgb(30,75,180)","rgb(255,255,255)"])x");
  // Both charts name their axes; the page is German and fits the window.
  EXPECT_EQ(gui::js(web, "return [...document.querySelectorAll('#dichte .titel, #rechts .titel')].map((t) => t.textContent);")
                .text,
            R"(["Platz auf der Kette","Zeitschritt","Besetzung","Zeitschritt","Teilchen rechts"])");
  EXPECT_EQ(gui::seitenMaengel(web), "[]");
  // The screenshot shows the heat map once WebKit has painted it: its top-left cell is on screen.
  ASSERT_TRUE(heatmapGemalt());
  gui::bildschirmfoto("teilchenlabor-heatmap");

  ausfuehren("document.getElementById('start-wand').click();");
  ASSERT_EQ(warteAufText("status-wand", kEnde, 100000), "\"fertig\"") << text("fehler");
  const int zeilen = std::stoi(gui::js(web, "return document.querySelectorAll('#wand-reihe tbody tr').length;").text);
  const std::string wand = gui::js(web, "return document.getElementById('wand').dataset.wand;").text;
  if (wand == "\"\"") {
    EXPECT_EQ(zeilen, 12);
  } else {
    EXPECT_EQ(wand, nlohmann::json(std::to_string(zeilen + 1)).dump());
  }
  EXPECT_EQ(gui::seitenMaengel(web), "[]");
  ausfuehren("document.getElementById('wandversuch').scrollIntoView();"
             "await new Promise(f => requestAnimationFrame(() => requestAnimationFrame(f)));");
  gui::pumpen(500);
  gui::bildschirmfoto("teilchenlabor-wand");
}

}  // namespace
