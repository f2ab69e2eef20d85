// The playground, experiment and job pages in the main window, running jobs on the real library.
#include <gtest/gtest.h>

#include "gui_testhilfe.h"
#include "plattform/vorgaben.h"
#include "shell/steuerung.h"

namespace {

// Drives the pages through their own elements: a test loads a page, sets fields and clicks buttons
// by script, waits until an element shows the expected text, then reads counts and figures back as
// JSON. The helpers share the fixture's web view and keep no state, so a read gives whatever the
// page shows at that moment. A click returns before its run has ended, which is why results are
// read only after a wait on a status or error element. A page has to be opened before any other
// helper is used.
class SeitenTest : public gui::Hauptfenster {
 protected:
  // A fatal assertion in a void helper leaves only the helper: after a failed load the test is
  // marked as failed but carries on.
  void oeffnen(const std::string& seite) {
    webkit_web_view_load_uri(web, ("phasenhof://app/" + seite).c_str());
    ASSERT_TRUE(gui::geladen(web));
  }

  // The text of an element, as JSON.
  std::string text(const std::string& id) {
    // The result keeps its JSON form: an element reading fertig gives the word with its quotation
    // marks, an empty one gives two quotation marks, a missing one gives null. Comparisons for
    // equality must therefore include the quotation marks, while find works on the text inside
    // them.
    return gui::js(web, "const e = document.getElementById('" + id + "'); return e ? e.textContent : null;").text;
  }

  // Waits for the whole text, not for a part of it. The expected text is put between quotation
  // marks without escaping, so one that itself contains a quotation mark or a backslash would not
  // match.
  bool warteAufText(const std::string& id, const std::string& erwartet, int ms = 30000) {
    return gui::warteBis([&] { return text(id) == "\"" + erwartet + "\""; }, ms);
  }

  // The click comes from script, so neither pointer position nor focus matters. An unknown id
  // makes the script throw, which fails the assertion here.
  void klicken(const std::string& id) {
    auto r = gui::js(web, "document.getElementById('" + id + "').click(); return true;");
    ASSERT_TRUE(r.ok) << r.text;
  }

  // The bars of an answer list: answer to count.
  std::string balken(const std::string& id) {
    // Answers are the keys, so a repeated answer would keep only its last count. A list without
    // bars gives an empty object, whose counts add up to 0.
    return gui::js(web, "const w = {}; for (const z of document.querySelectorAll('#" + id +
                            " .balken')) w[z.dataset.antwort] = Number(z.dataset.anzahl); return w;")
        .text;
  }

  // Nothing English, no raw JSON, no decimal point, every chart with its axes, no horizontal scrolling.
  void deutschUndLesbar() {
    EXPECT_EQ(gui::seitenMaengel(web), "[]") << gui::js(web, "return document.body.innerText;").text;
  }

};

TEST_F(SeitenTest, PlaygroundRunsACircuitAndShowsRefusals) {
  oeffnen("spielwiese");
  // The link to the Pro window already carries the form's circuit before anything has been run.
  EXPECT_EQ(gui::js(web, "return document.getElementById('profi').getAttribute('href');").text,
            "\"/profi?qubits=2&programm=H0.CX0-1\"");
  klicken("rechnen");
  ASSERT_TRUE(warteAufText("status", "fertig")) << text("status") << text("fehler");
  auto werte = nlohmann::json::parse(balken("zaehlungen"));
  int summe = 0;
  for (const auto& [antwort, anzahl] : werte.items()) {
    // H on qubit 0 followed by CX from 0 to 1 leaves both qubits equal, so 01 and 10 must not
    // occur at all. How the counts split between 00 and 11 is chance; only their sum is fixed, for
    // example 1030 + 1018 = 2048.
    EXPECT_TRUE(antwort == "00" || antwort == "11") << antwort;
    summe += anzahl.get<int>();
  }
  EXPECT_EQ(summe, 2048);
  EXPECT_NE(text("zeiten").find("Rechenzeit im Kern "), std::string::npos) << text("zeiten");
  EXPECT_NE(text("zaehlungen").find(" %"), std::string::npos) << text("zaehlungen");
  deutschUndLesbar();
  EXPECT_TRUE(gui::kopfGemalt(*steuerung->fenster()));
  gui::pumpen(1500);
  gui::bildschirmfoto("seite-spielwiese");

  // Setting a value from script fires no event, so the input event is sent by hand; the link
  // follows it. The comma and the space arrive there percent-encoded as %2C and %20.
  gui::js(web, "const p = document.getElementById('programm'); p.value = 'H0, X1'; p.dispatchEvent(new Event('input')); return 1;");
  EXPECT_EQ(gui::js(web, "return document.getElementById('profi').getAttribute('href');").text,
            "\"/profi?qubits=2&programm=H0%2C%20X1\"");
  klicken("rechnen");
  // The wait is on the message because the status still reads "fertig" from the first run until
  // the refusal arrives.
  ASSERT_TRUE(warteAufText("fehler", "Ungültiger Baustein in der Schaltung."));
  EXPECT_EQ(text("status"), "\"abgelehnt\"");
  gui::pumpen(1500);
  gui::bildschirmfoto("seite-spielwiese-abgelehnt");
}

// Block questions typed into the playground: the page's answer against a numpy state vector.
TEST_F(SeitenTest, PlaygroundBlockQuestionsAgreeWithAStateVector) {
  // popen starts a shell, so it succeeds even without a Python interpreter; such a failure shows
  // only in the exit status that pclose returns below.
  FILE* p = popen(("/usr/bin/python3 " + PH_TESTDATA + "/netz_fragen.py 3 7").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string ausgabe;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) ausgabe.append(puffer, n);
  if (pclose(p) != 0) GTEST_SKIP() << "no numpy for /usr/bin/python3";
  oeffnen("spielwiese");
  for (const nlohmann::json& f : nlohmann::json::parse(ausgabe)) {
    SCOPED_TRACE(f.dump());
    // The form takes the open qubits as a comma-separated list: [0,2] becomes 0,2.
    std::string offen;
    for (const auto& q : f["block"]["offen"]) {
      if (!offen.empty()) offen += ',';
      offen += q.dump();
    }
    // The keys are element ids, the values what is typed into them; the qubit count is dumped to
    // text for that reason.
    const nlohmann::json felder = {{"qubits", f["qubits"].dump()}, {"programm", f["programm"]},
                                   {"frage-art", "block"},         {"frage-offen", offen},
                                   {"frage-bits", f["block"]["bits"]}};
    // Both events are sent so that text fields and the selection alike notice their new value.
    // Clearing the status matters from the second round on: a "fertig" left by the previous
    // question would end the next wait at once and the old result would be compared.
    auto r = gui::js(web, "const f = " + felder.dump() +
                              "; for (const [id, wert] of Object.entries(f)) { const e = document.getElementById(id);"
                              " e.value = wert; e.dispatchEvent(new Event('input')); e.dispatchEvent(new Event('change')); }"
                              " document.getElementById('status').textContent = ''; return true;");
    ASSERT_TRUE(r.ok) << r.text;
    klicken("rechnen");
    ASSERT_TRUE(warteAufText("status", "fertig", 60000)) << text("status") << text("fehler");
    // Parsed twice: the script returns a JSON string, and the content of that string is itself the
    // JSON of the result.
    const nlohmann::json ergebnis = nlohmann::json::parse(
        nlohmann::json::parse(gui::js(web, "return document.getElementById('ergebnis').dataset.ergebnis;").text)
            .get<std::string>());
    EXPECT_EQ(ergebnis["bits"], f["block"]["bits"]);
    // Fatal, since the loop below indexes both arrays by the same position.
    ASSERT_EQ(ergebnis["p"].size(), f["block"]["p"].size());
    for (size_t o = 0; o < ergebnis["p"].size(); ++o)
      EXPECT_NEAR(ergebnis["p"][o].get<double>(), f["block"]["p"][o].get<double>(), 1e-12) << o;
    // The page shows the block as a table of states and shares, one row per state.
    EXPECT_EQ(gui::js(web, "return document.querySelectorAll('#ergebnis tbody tr').length;").text,
              std::to_string(ergebnis["p"].size()));
    deutschUndLesbar();
  }
  gui::pumpen(1500);
  gui::bildschirmfoto("seite-spielwiese-block");
}

// Every page of the main window at its default size and in a small window: German, no raw JSON, no
// horizontal scrolling.
TEST_F(SeitenTest, EveryPageReadsGermanAndFitsASmallWindow) {
  // The empty name is the start page.
  const char* seiten[] = {"", "spielwiese", "versuche", "teilchenlabor", "auftraege", "datenschutz", "impressum"};
  for (const char* seite : seiten) {
    SCOPED_TRACE(seite);
    oeffnen(seite);
    deutschUndLesbar();
  }
  steuerung->fenster()->set_default_size(1024, 700);
  // The new size reaches the page some time after the call, so measuring waits until the page
  // itself reports the width.
  ASSERT_TRUE(gui::warteBis([&] { return gui::js(web, "return window.innerWidth <= 1024;").text == "true"; }))
      << gui::js(web, "return window.innerWidth;").text;
  for (const char* seite : seiten) {
    SCOPED_TRACE(seite);
    oeffnen(seite);
    deutschUndLesbar();
  }
}

// The bar charts in the experiment cards, at the window's first size and in a narrower one: every label at
// least as large on screen as the pages' small text, none over another, none outside its chart.
TEST_F(SeitenTest, CardChartsKeepTheirLabelsReadable) {
  oeffnen("versuche");
  // The runs come first because the charts measured here show their results.
  for (const char* preset : {"coin", "bell", "suche"}) {
    klicken(std::string("start-") + preset);
    ASSERT_TRUE(warteAufText(std::string("status-") + preset, "fertig")) << text("fehler");
  }
  // The size on screen is the font size times the chart's horizontal scale: 16 px in a chart drawn
  // at half size count as 8. Boxes may overlap or stick out by up to one pixel: a label starting
  // at 29 does not collide with one ending at 30, one starting at 28 does.
  const std::string messen = R"(
    const klein = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--klein")) || 13;
    const maengel = [];
    let kleinste = Infinity, anzahl = 0;
    for (const svg of document.querySelectorAll(".versuch svg.diagramm")) {
      const rahmen = svg.getBoundingClientRect();
      const texte = [...svg.querySelectorAll("text")].filter((t) => t.textContent.trim());
      const kaesten = texte.map((t) => t.getBoundingClientRect());
      texte.forEach((t, i) => {
        const groesse = parseFloat(getComputedStyle(t).fontSize) * t.getScreenCTM().a;
        kleinste = Math.min(kleinste, groesse);
        anzahl++;
        const k = kaesten[i];
        if (k.left < rahmen.left - 1 || k.right > rahmen.right + 1 || k.top < rahmen.top - 1 || k.bottom > rahmen.bottom + 1)
          maengel.push("außerhalb: " + t.textContent);
        for (let j = 0; j < i; j++) {
          const o = kaesten[j];
          if (k.left < o.right - 1 && o.left < k.right - 1 && k.top < o.bottom - 1 && o.top < k.bottom - 1)
            maengel.push("über " + texte[j].textContent + ": " + t.textContent);
        }
      });
    }
    return {klein, kleinste: Math.round(kleinste * 10) / 10, anzahl, maengel};)";
  auto pruefen = [&] {
    const auto m = nlohmann::json::parse(gui::js(web, messen).text);
    // Without a minimum number of labels, a page with no charts would have no defects to report.
    EXPECT_GT(m["anzahl"].get<int>(), 20) << m;
    // The smallest size was rounded to a tenth, hence the slack of 0.1.
    EXPECT_GE(m["kleinste"].get<double>(), m["klein"].get<double>() - 0.1) << m;
    EXPECT_EQ(m["maengel"], nlohmann::json::array()) << m;
  };
  {
    SCOPED_TRACE("first size");
    pruefen();
  }
  // The second animation frame starts after the one that follows the scrolling, so the check below
  // looks at the page in its new position.
  ASSERT_TRUE(gui::js(web, "document.getElementById('werte-bell').scrollIntoView({block: 'center'});"
                           "await new Promise(f => requestAnimationFrame(() => requestAnimationFrame(f))); return 1;").ok);
  EXPECT_TRUE(gui::textGemalt(*steuerung->fenster()));
  gui::pumpen(800);
  gui::bildschirmfoto("seite-versuche-balken");

  // Narrower: the charts are drawn again for their narrower places.
  const std::string breiteVorher = gui::js(web, "return document.querySelector('#werte-bell svg').getAttribute('width');").text;
  steuerung->fenster()->set_default_size(1024, 700);
  ASSERT_TRUE(gui::warteBis([&] { return gui::js(web, "return window.innerWidth <= 1024;").text == "true"; }));
  // The window's width changes before the charts are redrawn; measuring in between would see the
  // old drawings.
  ASSERT_TRUE(gui::warteBis([&] {
    return gui::js(web, "return document.querySelector('#werte-bell svg').getAttribute('width');").text != breiteVorher;
  })) << breiteVorher;
  {
    SCOPED_TRACE("1024 wide");
    pruefen();
  }
  deutschUndLesbar();
  gui::pumpen(800);
  gui::bildschirmfoto("seite-versuche-balken-schmal");
}

TEST_F(SeitenTest, ExperimentPageRunsEveryPresetAndCancelsALockSearch) {
  oeffnen("versuche");
  struct Fall {
    const char* preset;
    const char* werte;  // expected bars, or empty when only the total is checked
  };
  // Presets with one certain answer list it with all 2048 counts; coin, bell and suche vary from
  // run to run, so only their total is checked here.
  for (const Fall& f : {Fall{"flip", R"({"1":2048})"}, Fall{"coin", ""}, Fall{"undo", R"({"0":2048})"},
                        Fall{"bell", ""}, Fall{"adder", R"({"10":2048})"}, Fall{"grover", R"({"10":2048})"},
                        Fall{"suche", ""}}) {
    SCOPED_TRACE(f.preset);
    klicken(std::string("start-") + f.preset);
    ASSERT_TRUE(warteAufText(std::string("status-") + f.preset, "fertig")) << text("fehler");
    auto werte = nlohmann::json::parse(balken(std::string("werte-") + f.preset));
    int summe = 0;
    for (const auto& [antwort, anzahl] : werte.items()) summe += anzahl.get<int>();
    EXPECT_EQ(summe, 2048);
    // Tests the first character: an empty string begins with its terminator and skips the
    // comparison.
    if (*f.werte) {
      EXPECT_EQ(werte.dump(), f.werte);
    }
    EXPECT_NE(text(std::string("zeiten-") + f.preset).find("gesamt "), std::string::npos);
  }
  deutschUndLesbar();
  EXPECT_NE(text("zeiten-suche").find("klassische Suche"), std::string::npos);
  // The share is high but not certain, so the bound stays below 2048: 1900 is about 93 percent. A
  // missing answer counts as 0 and fails the check instead of throwing.
  EXPECT_GT(nlohmann::json::parse(balken("werte-suche")).value("000011", 0), 1900);
  EXPECT_TRUE(gui::kopfGemalt(*steuerung->fenster()));
  gui::pumpen(1500);
  gui::bildschirmfoto("seite-versuche");

  // The lock search on 27 qubits, stopped by the cancel button.
  gui::js(web, R"(document.getElementById("suche-qubits").value = 27;
                  document.getElementById("suche-target").value = 4711;
                  document.getElementById("suche-schloss").checked = true; return 1;)");
  klicken("start-suche");
  ASSERT_TRUE(warteAufText("status-suche", "läuft")) << text("fehler");
  // Gives the search time to get under way, so that the cancel meets a running job.
  gui::pumpen(300);
  klicken("abbrechen");
  ASSERT_TRUE(warteAufText("status-suche", "abgebrochen")) << text("status-suche");
  // A cancelled run is not an error and leaves no message.
  EXPECT_EQ(text("fehler"), "\"\"");

  oeffnen("auftraege");
  // Seven presets and the cancelled search make eight entries. The query below takes the first
  // one, so it also checks that the newest job stands at the top.
  ASSERT_TRUE(gui::warteBis([&] { return gui::js(web, "return document.querySelectorAll('#auftraege li').length;").text == "8"; }));
  EXPECT_EQ(gui::js(web, "const e = document.querySelector('#auftraege li');"
                         "return [e.querySelector('.versuch-name').textContent, e.querySelector('.stand').textContent];")
                .text,
            R"(["Große Suche","abgebrochen"])");
  EXPECT_NE(text("rechner").find("Arbeitsspeicher"), std::string::npos) << text("rechner");
  // The cancelled run may still be leaving the library: the page follows the station until it is free.
  EXPECT_TRUE(gui::warteBis([&] { return text("status-satz").find("\"Der Rechenplatz ist frei") == 0; }))
      << text("status-satz");
  EXPECT_NE(text("sitzung").find("Gast"), std::string::npos) << text("sitzung");
  // A finished job opens its result: the bar chart of its answers.
  auto r = gui::js(web, "const d = document.querySelector('#auftraege li[data-stand=completed] details');"
                        "d.open = true; await new Promise(f => setTimeout(f, 100));"
                        "return d.querySelectorAll('.balken').length;");
  ASSERT_TRUE(r.ok) << r.text;
  // The number comes back as JSON text; "0" would mean that the opened job drew no bars.
  EXPECT_NE(r.text, "0");
  deutschUndLesbar();
  EXPECT_TRUE(gui::kopfGemalt(*steuerung->fenster()));
  gui::pumpen(1500);
  gui::bildschirmfoto("seite-auftraege");
}

}  // namespace
