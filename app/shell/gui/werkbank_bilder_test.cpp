// The workbench page's pictures: each chart with several series keys them in its legend by colour and dash,
// so that curves lying on one another are told apart; the 3D view of the mounted build lies whole inside its
// canvas, also turned.
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "seiten_testhilfe.h"

namespace {

class WerkbankBilder : public gui::Seite {
 protected:
  void SetUp() override {
    gui::Seite::SetUp();
    ASSERT_TRUE(oeffne("phasenhof://app/zuzazid/werkbank/labor/"));
    ASSERT_EQ(wert("await window.werkbankBereit; return true;", 90000), true);
  }
};

TEST_F(WerkbankBilder, LegendsKeyEverySeries) {
  // Per chart of several series: [name, stroke, dash] of each line and of each legend entry, in order.
  const nlohmann::json diagramme = wert(R"(
    return [...document.querySelectorAll("#kurven-flaeche .kurve")].map((k) => {
      const svg = k.querySelector("svg");
      const art = (e) => [e.getAttribute("stroke"), e.getAttribute("stroke-dasharray") || ""];
      return { id: k.id,
               linien: [...svg.querySelectorAll("polyline")].map(art),
               legende: [...svg.querySelectorAll(".legende line")].map(art),
               namen: [...svg.querySelectorAll(".legende text")].map((t) => t.textContent) };
    });)");
  ASSERT_TRUE(diagramme.is_array()) << diagramme;
  ASSERT_EQ(diagramme.size(), 5u);
  int mitLegende = 0;
  for (const auto& d : diagramme) {
    if (d["linien"].size() < 2) {
      EXPECT_TRUE(d["legende"].empty()) << d;
      continue;
    }
    ++mitLegende;
    EXPECT_EQ(d["legende"], d["linien"]) << d;
    EXPECT_EQ(d["namen"].size(), d["linien"].size()) << d;
    for (size_t i = 0; i < d["linien"].size(); ++i) {
      for (size_t k = 0; k < i; ++k) EXPECT_NE(d["linien"][i], d["linien"][k]) << d;
    }
  }
  EXPECT_EQ(mitLegende, 2);  // the qubit's Rabi and Ramsey, and Deutsch-Jozsa
  const auto dj = std::find_if(diagramme.begin(), diagramme.end(), [](const auto& d) { return d["id"] == "kurve-dj"; });
  ASSERT_NE(dj, diagramme.end());
  EXPECT_EQ((*dj)["namen"], nlohmann::json({"konstant 0", "konstant 1", "balanciert"}));

  ASSERT_TRUE(tue("document.getElementById('kurven').scrollIntoView();"));
  ASSERT_FALSE(schnappschuss("werkbank-legenden").empty());
}

TEST_F(WerkbankBilder, ThreeDViewLiesWithinItsCanvas) {
  ASSERT_TRUE(warteAufText("#einbau-meldung", "47 Teile eingebaut")) << text("#einbau-meldung");
  // Drawn in a pose (the first is the view's own), the model's pixels: whether any lies on the canvas's outer
  // three pixels, and the share of the canvas's width and height that the drawn model spans.
  const std::string vermessen = R"(
    const c = document.getElementById("tisch3d"), s = window.tisch3d.szene;
    if (pose) { s.drehung = pose[0]; s.neigung = pose[1]; s.zeichnen(); }
    const B = c.width, H = c.height, d = c.getContext("2d").getImageData(0, 0, B, H).data;
    let amRand = 0, links = B, rechts = -1, oben = H, unten = -1;
    for (let y = 0; y < H; y++) for (let x = 0; x < B; x++) {
      if (d[4 * (y * B + x) + 3] === 0) continue;
      if (x < 3 || y < 3 || x >= B - 3 || y >= H - 3) amRand++;
      links = Math.min(links, x); rechts = Math.max(rechts, x); oben = Math.min(oben, y); unten = Math.max(unten, y);
    }
    return { amRand, breite: (rechts - links + 1) / B, hoehe: (unten - oben + 1) / H };)";
  const nlohmann::json posen = {nullptr, {0.0, 0.0}, {0.8, 1.2}, {2.5, -0.9}, {-1.6, 1.4}};
  for (const auto& pose : posen) {
    const nlohmann::json m = wert("const pose = " + pose.dump() + ";" + vermessen);
    ASSERT_TRUE(m.is_object()) << pose;
    EXPECT_EQ(m["amRand"], 0) << pose << " " << m;
    // Fitted, not merely shrunk: the model fills the canvas on one side up to the margin.
    EXPECT_GT(std::max(m["breite"].get<double>(), m["hoehe"].get<double>()), 0.85) << pose << " " << m;
  }
  ASSERT_TRUE(tue("const s = window.tisch3d.szene; s.drehung = -0.6; s.neigung = 0.5; s.zeichnen();"
                  "document.getElementById('einbau').scrollIntoView();"));
  ASSERT_FALSE(schnappschuss("werkbank-3d").empty());
}

}  // namespace
