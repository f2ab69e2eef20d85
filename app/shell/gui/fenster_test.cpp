// The main window in a real web view on a virtual display: start page, the scheme's replies as the page
// sees them, the random-UUID script, and replies that arrive after their page has gone.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "gui_testhilfe.h"
#include "plattform/ressourcen.h"
#include "plattform/vorgaben.h"
#include "shell/schema_anmeldung.h"
#include "shell/steuerung.h"

namespace {

using Uhr = std::chrono::steady_clock;

double ms(Uhr::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts frame-clock ticks of a widget and the longest pause between two of them.
struct Takt {
  explicit Takt(Gtk::Widget& w) : widget(w) {
    id = w.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      auto jetzt = Uhr::now();
      if (anzahl > 0) laengstePause = std::max(laengstePause, ms(jetzt - letzter));
      letzter = jetzt;
      ++anzahl;
      return true;
    });
  }
  ~Takt() { widget.remove_tick_callback(id); }
  Gtk::Widget& widget;
  guint id;
  int anzahl = 0;
  double laengstePause = 0;
  Uhr::time_point letzter;
};

// The main window over the real services, except that the job service holds a request to "/api/gross"
// until the test lets it go (or a minute has passed), noting the size of its body and its thread.
struct FensterTest : gui::Hauptfenster {
  Schema::Dienste dienste() override {
    Schema::Dienste d = Schema::Dienste::echte();
    d.werkstatt = [this, echt = d.werkstatt](const std::string& methode, const std::string& pfad,
                                             const Schema::Koerper& koerper) {
      if (pfad != "/api/gross") return echt(methode, pfad, koerper);
      std::unique_lock<std::mutex> halt(lock);
      groesse = koerper ? koerper->size() : 0;
      aufDerHauptschleife = std::this_thread::get_id() == hauptfaden;
      angekommen = true;
      signal.wait_for(halt, std::chrono::minutes(1), [this] { return frei; });
      return Lieferung::json(200, {{"laenge", groesse}});
    };
    return d;
  }

  void TearDown() override { loslassen(); }

  void loslassen() {
    {
      std::lock_guard<std::mutex> halt(lock);
      frei = true;
    }
    signal.notify_all();
  }

  bool da() {
    std::lock_guard<std::mutex> halt(lock);
    return angekommen;
  }

  const std::thread::id hauptfaden = std::this_thread::get_id();
  std::mutex lock;
  std::condition_variable signal;
  bool angekommen = false, frei = false, aufDerHauptschleife = false;
  size_t groesse = 0;
};

// Seconds since this process started, from the kernel's process table (10 ms steps).
double sekundenSeitProzessstart() {
  std::FILE* stat = std::fopen("/proc/self/stat", "r");
  std::FILE* uptime = std::fopen("/proc/uptime", "r");
  unsigned long long start = 0;
  double seitBoot = 0;
  if (stat) {
    // Field 22 is the start time in clock ticks; the command name in field 2 may hold blanks.
    char zeile[1024] = {};
    if (std::fgets(zeile, sizeof zeile, stat)) {
      const char* rest = std::strrchr(zeile, ')');
      for (int feld = 2; rest && feld < 22; ++feld) rest = std::strchr(rest + 1, ' ');
      if (rest) start = std::strtoull(rest + 1, nullptr, 10);
    }
    std::fclose(stat);
  }
  if (uptime) {
    if (std::fscanf(uptime, "%lf", &seitBoot) != 1) seitBoot = 0;
    std::fclose(uptime);
  }
  return seitBoot - double(start) / double(sysconf(_SC_CLK_TCK));
}

// From the start of the process to the start page's blue header on screen.
TEST(FensterStart, TimeToAPaintedStartPage) {
  double vorher = sekundenSeitProzessstart() * 1000;
  auto beginn = Uhr::now();
  auto app = gui::anwendung();
  plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
  Steuerung steuerung(app);
  steuerung.starten();
  Uhr::time_point geladen{};
  g_signal_connect(steuerung.web(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer d) {
    if (e == WEBKIT_LOAD_FINISHED) *static_cast<Uhr::time_point*>(d) = Uhr::now();
  }), &geladen);
  Gtk::Window& fenster = *steuerung.fenster();
  ASSERT_TRUE(gui::kopfGemalt(fenster));
  auto gemalt = Uhr::now();
  std::printf("Prozessstart bis Steuerung: %.0f ms; Start bis geladen: %.0f ms, bis gemalt: %.0f ms\n", vorher,
              geladen == Uhr::time_point{} ? -1.0 : ms(geladen - beginn) + vorher, ms(gemalt - beginn) + vorher);
  gui::bildschirmfoto("fenster-startseite");
}

TEST_F(FensterTest, MainWindowShowsTheStartPage) {
  Gtk::Window& fenster = *steuerung->fenster();
  EXPECT_EQ(fenster.get_title(), "Phasenhof");
  EXPECT_TRUE(fenster.get_visible());
  EXPECT_EQ(fenster.get_width(), 1320);
  EXPECT_EQ(fenster.get_height(), 900);
  auto seite = gui::js(web, R"(
    const links = [...document.querySelectorAll("a")].map(a => a.getAttribute("href"));
    const status = [];
    for (const l of [...new Set(links)]) status.push((await fetch(l)).status);
    return [document.title, document.getElementById("titel").textContent, location.href,
            [...new Set(links)].sort(), status];)");
  ASSERT_TRUE(seite.ok) << seite.text;
  EXPECT_EQ(seite.text,
            R"(["Phasenhof Labor","Phasenhof Labor","phasenhof://app/",)"
            R"(["/auftraege","/datenschutz","/en/legal-notice","/en/privacy","/impressum","/spielwiese","/teilchenlabor","/versuche",)"
            R"("/zuzazid/messplatz/labor/","/zuzazid/werkbank/labor/"],)"
            R"([200,200,200,200,200,200,200,200,200,200]])");
}

TEST_F(FensterTest, RepliesAsThePageSeesThem) {
  auto fehlt = gui::js(web, R"(
    const r = await fetch("/nichtda");
    const t = await r.text();
    return [r.status, r.headers.get("Cache-Control"), r.headers.get("Content-Type"),
            Number(r.headers.get("Content-Length")) === new TextEncoder().encode(t).length,
            t.includes("Diese Seite gibt es in Phasenhof Labor nicht.")];)");
  ASSERT_TRUE(fehlt.ok) << fehlt.text;
  EXPECT_EQ(fehlt.text, R"([404,"no-store","text/html; charset=utf-8",true,true])");

  auto api = gui::js(web, R"(
    const a = await holen("/api/status", {koerper: '{"x": 1}'});
    return [a.status, a.json, a.art, a.cache];)");
  ASSERT_TRUE(api.ok) << api.text;
  EXPECT_EQ(api.text, R"([404,{"error":"Nicht gefunden."},"application/json; charset=utf-8","no-store"])");

  auto labor = gui::js(web, R"(
    const a = await holen("/zuzazid/werkbank/labor/api/katalog");
    const b = await holen("/zuzazid/messplatz/labor/api/zustand", {koerper: "{}"});
    const c = await fetch("/zuzazid/werkbank/labor/x/..%2F..%2F..%2Findex.html");
    return [a.status, a.json && a.json.plaetze.length, b.art, c.status, (await c.text()).includes("Nicht gefunden")];)");
  ASSERT_TRUE(labor.ok) << labor.text;
  // The workbench answers its catalogue with the 13 places; the station answers in JSON; a path that climbs
  // out of the lab is the not-found page.
  EXPECT_EQ(labor.text, R"([200,13,"application/json; charset=utf-8",404,true])");
}

// A 5 MiB body reaches the job service off the main loop, and the window keeps drawing while the service
// holds the request: frames follow one another the whole time, however slow the machine.
TEST_F(FensterTest, LargeBodyIsAnsweredWhileTheWindowKeepsDrawing) {
  Takt takt(*steuerung->fenster());
  gui::pumpen(200);
  auto beginn = Uhr::now();
  ASSERT_TRUE(gui::js(web, R"(
    window.gross = (async () => {
      const r = await fetch("/api/gross", {method: "POST", body: "x".repeat(5 * 1024 * 1024)});
      return [r.status, await r.json()];
    })();
    return 1;)").ok);
  ASSERT_TRUE(gui::warteBis([&] { return da(); }));
  double bisDort = ms(Uhr::now() - beginn);
  {
    std::lock_guard<std::mutex> halt(lock);
    EXPECT_EQ(groesse, 5u * 1024 * 1024);
    EXPECT_FALSE(aufDerHauptschleife);
  }
  const int beiAnkunft = takt.anzahl;
  EXPECT_TRUE(gui::warteBis([&] { return takt.anzahl >= beiAnkunft + 10; })) << takt.anzahl - beiAnkunft;
  loslassen();
  auto gross = gui::js(web, "return await window.gross;");
  ASSERT_TRUE(gross.ok) << gross.text;
  EXPECT_EQ(gross.text, R"([200,{"laenge":5242880}])");
  std::printf("5 MB Körper: %.0f ms bis zum Dienst, %.0f ms insgesamt, %d Bilder, längste Pause %.0f ms\n", bisDort,
              ms(Uhr::now() - beginn), takt.anzahl, takt.laengstePause);
}

TEST_F(FensterTest, NativeRandomUuidStays) {
  auto r = gui::js(web, R"(
    return [typeof crypto.randomUUID, String(crypto.randomUUID).includes("[native code]"),
            /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(crypto.randomUUID())];)");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "[\"function\",true,true]");
}

TEST_F(FensterTest, PagesWithoutRandomUuidGetOne) {
  gui::Ladungen ladungen(web);
  webkit_web_view_load_uri(web, "data:text/html,<p>ohne</p><iframe srcdoc='<p>innen</p>'></iframe>");
  ASSERT_TRUE(ladungen.fertig()) << ladungen.stand();
  auto r = gui::js(web, R"(
    const muster = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    const alle = new Set();
    let treffer = 0;
    for (let i = 0; i < 1000; i++) {
      const u = crypto.randomUUID();
      if (muster.test(u)) treffer++;
      alle.add(u);
    }
    const innen = document.querySelector("iframe").contentWindow;
    return [isSecureContext, String(crypto.randomUUID).includes("[native code]"), treffer, alle.size,
            typeof innen.crypto.randomUUID];)");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "[false,false,1000,1000,\"function\"]");
}

// A job-API reply that arrives after its page has gone is delivered without harm, and the handler goes on.
TEST(SchemaAnmeldung, LateReplyAfterThePageHasGone) {
  auto app = gui::anwendung();
  std::mutex lock;
  std::condition_variable cv;
  bool frei = false;
  std::atomic<int> angekommen{0};
  Schema::Dienste dienste = Schema::Dienste::echte();
  dienste.werkstatt = [&](const std::string&, const std::string& pfad, const Schema::Koerper&) {
    ++angekommen;
    std::unique_lock<std::mutex> halt(lock);
    cv.wait(halt, [&] { return frei; });
    return Lieferung::json(200, {{"pfad", pfad}});
  };
  WebKitWebContext* kontext = webkit_web_context_new();
  schemaAnmelden(kontext, std::make_shared<const Schema>(plattform::ressource("web"), dienste));

  auto neuesFenster = [&](WebKitWebView*& web) {
    auto* fenster = GTK_WINDOW(gtk_window_new());
    web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext, nullptr));
    gtk_window_set_child(fenster, GTK_WIDGET(web));
    gtk_window_present(fenster);
    webkit_web_view_load_uri(web, "phasenhof://app/");
    return fenster;
  };
  WebKitWebView* web = nullptr;
  GtkWindow* erstes = neuesFenster(web);
  ASSERT_TRUE(gui::geladen(web));
  webkit_web_view_evaluate_javascript(web, "fetch('/api/warte', {method: 'POST', body: 'x'}); 1", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(gui::warteBis([&] { return angekommen.load() == 1; }));
  gtk_window_destroy(erstes);
  gui::pumpen(300);
  {
    std::lock_guard<std::mutex> halt(lock);
    frei = true;
  }
  cv.notify_all();
  gui::pumpen(500);

  WebKitWebView* zweites = nullptr;
  GtkWindow* fenster = neuesFenster(zweites);
  ASSERT_TRUE(gui::geladen(zweites));
  auto r = gui::js(zweites, "const r = await fetch('/api/danach'); return [r.status, await r.json()];");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, R"([200,{"pfad":"/api/danach"}])");
  gtk_window_destroy(fenster);
  g_object_unref(kontext);
}

}  // namespace
