// The workbench page in the main window: the catalogue on its places with the start setup chosen, the
// curves, the build plan and the 3D view, filled from the shipped lab data; then a spectrum computed by the
// real programs and drawn with its dip.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_hilfe.h"
#include "plattform/vorgaben.h"
#include "shell/steuerung.h"

namespace {

class WerkbankSeite : public ::testing::Test {
 protected:
  void SetUp() override {
    app = gui::anwendung();
    plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
    steuerung = std::make_unique<Steuerung>(app);
    steuerung->starten();
    web = steuerung->web();
    ASSERT_TRUE(gui::geladen(web));
    webkit_web_view_load_uri(web, "phasenhof://app/zuzazid/werkbank/labor/");
    ASSERT_TRUE(gui::geladen(web));
    auto bereit = gui::js(web, "await window.werkbankBereit; return true;", 90000);
    ASSERT_TRUE(bereit.ok) << bereit.text;
  }

  nlohmann::json wert(const std::string& skript) {
    auto r = gui::js(web, skript);
    EXPECT_TRUE(r.ok) << r.text;
    return nlohmann::json::parse(r.text, nullptr, false);
  }

  Glib::RefPtr<Gtk::Application> app;
  std::unique_ptr<Steuerung> steuerung;
  WebKitWebView* web = nullptr;
};

TEST_F(WerkbankSeite, CatalogueCurvesBuildPlanAnd3DView) {
  EXPECT_EQ(wert("return document.querySelectorAll('#plaetze tbody tr').length;"), 13);
  EXPECT_EQ(wert("return document.querySelector('select[data-platz=magnet]').value;"), "magnet-ndfeb-10x5");
  EXPECT_EQ(wert("return [...document.querySelector('select[data-platz=magnet]').options].map(o => o.value);"),
            nlohmann::json({"", "magnet-helmholtz-labor", "magnet-ndfeb-10x5"}));
  EXPECT_EQ(wert("return document.querySelector('select[data-platz=laser]').value;"), "laser-gruen-100mw");
  EXPECT_EQ(wert("return document.querySelector('select[data-platz=referenzdiode]').value;"), "");
  EXPECT_EQ(wert("return document.querySelectorAll('#kurven-flaeche svg polyline').length;"), 8);
  EXPECT_EQ(wert("return document.querySelectorAll('#gruppen li').length;"), 99);
  EXPECT_EQ(wert("return document.querySelector('li[data-blatt=stl-deckel] a').getAttribute('href');"), "blatt/stl-deckel");
  EXPECT_EQ(wert("return window.tisch3d.geladen;"), 47);
  gui::js(web, "window.scrollTo(0, 0); return true;");
  gui::pumpen(500);
  gui::bildschirmfoto("werkbank-oben");
  gui::js(web, "document.getElementById('bauplan').scrollIntoView(); return true;");
  gui::pumpen(500);
  gui::bildschirmfoto("werkbank-bauplan");
  gui::js(web, "document.getElementById('einbau').scrollIntoView(); return true;");
  gui::pumpen(500);
  gui::bildschirmfoto("werkbank-einbau");
}

TEST_F(WerkbankSeite, SpectrumButtonDrawsTheDip) {
  gui::js(web, "document.getElementById('punkte').value = '21'; document.getElementById('knopf-spektrum').click(); return true;");
  ASSERT_TRUE(gui::warteBis([&] { return wert("return !!document.getElementById('spektrum-bild');") == true; }, 120000))
      << wert("return document.getElementById('rechnung-status').textContent;");
  EXPECT_EQ(wert("return document.getElementById('spektrum-bild').querySelector('polyline').getAttribute('points').split(' ').length;"), 21);
  gui::js(web, "document.getElementById('rechnen').scrollIntoView(); return true;");
  gui::pumpen(500);
  gui::bildschirmfoto("werkbank-spektrum");
}

}  // namespace
