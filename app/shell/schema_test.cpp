/*
 * Checks how `Schema` turns a URI into a path, and a path into a file, a service call or a 404.
 * The fixture builds a small site on disk and injects services that log their calls, so a test can
 * check both the reply and whether a service was reached at all. Most requests go through
 * `pfadAus` and then `beantworten`, as in the running application, and `holen` is checked beside
 * them as the stricter way used for saving. The `SchemaDienste` tests leave the injected services
 * out and talk to the real ones.
 */
#include "shell/schema.h"

#include <fstream>
#include <map>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "plattform/temporaerer_ordner_testhilfe.h"

namespace {

namespace fs = std::filesystem;

// One logged service call. `weg` is the path as the service received it, and `koerper` keeps "no
// body" apart from an empty one.
struct Aufruf {
  std::string dienst, methode, weg;
  Schema::Koerper koerper;
};

// A root folder "web" with its sibling "web2" and a secret beside them, plus services that record calls.
class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    basis = ordner.pfad();
    web = basis / "web";
    fs::create_directories(web / "ordner");
    // `kurs` has a page `kurs.html` beside its folder and `leer` has none, so of these two folders
    // without an index only the first can be answered.
    fs::create_directories(web / "kurs");
    fs::create_directories(web / "leer");
    fs::create_directories(web / "en");
    fs::create_directories(basis / "web2");
    schreiben(web / "index.html", "START");
    schreiben(web / "404.html", "FEHLT");
    schreiben(web / "nur.html", "NUR");
    // `about` exists with and without the ending, to show that the exact name wins over the added
    // ".html".
    schreiben(web / "about", "ABOUT-ROH");
    schreiben(web / "about.html", "ABOUT-HTML");
    schreiben(web / "ordner/index.html", "ORDNER");
    schreiben(web / "kurs.html", "KURS");
    schreiben(web / "mit leer.html", "LEER");
    schreiben(web / "SEITE.HTML", "GROSS");
    schreiben(web / "modul.MJS", "MODUL");
    schreiben(web / "bild.png", "PNG");
    schreiben(web / "stil.css", "CSS");
    schreiben(web / "daten.json", "{}");
    schreiben(web / "notiz.txt", "TXT");
    schreiben(web / "form.svg", "<svg/>");
    schreiben(web / "roh.bin", "BIN");
    schreiben(web / "ohne.zzqq", "?");
    schreiben(web / "en/privacy.html", "PRIVACY");
    schreiben(basis / "geheim.html", "GEHEIM");
    schreiben(basis / "web2/x.html", "NEBENAN");
    // One link leads out of the root and one stays inside: the first must be refused, the second
    // followed.
    fs::create_symlink("../geheim.html", web / "ausweg.html");
    fs::create_symlink("nur.html", web / "verweis.html");
  }

  static void schreiben(const fs::path& datei, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test reads it.
    std::ofstream(datei, std::ios::binary) << text;
  }

  // The services write to `aufrufe` through `this`, so the returned `Schema` must not outlive the
  // fixture.
  Schema schema() {
    Schema::Dienste dienste;
    dienste.werkbank = [this](const std::string& m, const std::string& w, const Schema::Koerper& k) {
      aufrufe.push_back({"werkbank", m, w, k});
      // The fourth value is the download name; this is the one fake reply that carries one.
      if (w == "/kappe.stl") return Lieferung{200, "model/stl", "solid", "kappe.stl"};
      return Lieferung::json(404, {{"fehler", "nicht gefunden"}});
    };
    dienste.messplatz = [this](const std::string& m, const std::string& w, const Schema::Koerper& k) {
      aufrufe.push_back({"messplatz", m, w, k});
      return Lieferung::json(200, {{"weg", w}});
    };
    dienste.werkstatt = [this](const std::string& m, const std::string& p, const Schema::Koerper& k) {
      aufrufe.push_back({"werkstatt", m, p, k});
      // These bytes are not valid UTF-8 and so cannot be written as JSON, which drives the reply
      // into its fallback body.
      if (p == "/api/kaputt") return Lieferung::json(418, "\xff\xfe");
      return Lieferung::json(202, {{"pfad", p}});
    };
    return Schema(web, dienste);
  }

  // A member of the fixture, so each test gets a folder of its own and may change the site freely.
  plattform::testhilfe::TemporaererOrdner ordner{"schema-test"};
  fs::path basis, web;
  std::vector<Aufruf> aufrufe;
};

TEST_F(SchemaTest, StaticFilesAndTheirFallbacks) {
  struct Fall {
    std::string uri;
    int status;
    std::string daten;
    std::string art;   // empty: not checked
  };
  const std::string html = "text/html; charset=utf-8";
  // The cases cover the order of the fallbacks. "/nur" has no file of that name and gets
  // `nur.html`; "/ordner" gets the index inside the folder; "/kurs/" finds no index there and gets
  // `kurs.html`; "/leer" finds neither and gets the 404 page. Endings are matched without regard
  // to case, and an unknown one gives "application/octet-stream".
  const std::vector<Fall> faelle = {
    {"phasenhof://app/", 200, "START", html},
    {"phasenhof://app", 200, "START", html},
    {"phasenhof://app/index.html?x=1#oben", 200, "START", html},
    {"phasenhof://app/about", 200, "ABOUT-ROH", ""},
    {"phasenhof://app/about.html", 200, "ABOUT-HTML", html},
    {"phasenhof://app/nur", 200, "NUR", html},
    {"phasenhof://app/ordner", 200, "ORDNER", html},
    {"phasenhof://app/ordner/", 200, "ORDNER", html},
    {"phasenhof://app/kurs/", 200, "KURS", html},
    {"phasenhof://app/kurs", 200, "KURS", html},
    {"phasenhof://app/leer", 404, "FEHLT", html},
    {"phasenhof://app/leer/", 404, "FEHLT", html},
    {"phasenhof://app/mit%20leer", 200, "LEER", html},
    {"phasenhof://app/en/privacy", 200, "PRIVACY", html},
    {"phasenhof://app/verweis", 200, "NUR", html},
    {"phasenhof://app/SEITE.HTML", 200, "GROSS", html},
    {"phasenhof://app/modul.MJS", 200, "MODUL", "text/javascript; charset=utf-8"},
    {"phasenhof://app/stil.css", 200, "CSS", "text/css; charset=utf-8"},
    {"phasenhof://app/daten.json", 200, "{}", "application/json; charset=utf-8"},
    {"phasenhof://app/notiz.txt", 200, "TXT", "text/plain; charset=utf-8"},
    {"phasenhof://app/form.svg", 200, "<svg/>", "image/svg+xml"},
    {"phasenhof://app/roh.bin", 200, "BIN", "application/octet-stream"},
    {"phasenhof://app/bild.png", 200, "PNG", "image/png"},
    {"phasenhof://app/ohne.zzqq", 200, "?", "application/octet-stream"},
    {"phasenhof://app/nichtda", 404, "FEHLT", html},
    {"phasenhof://app/api", 404, "FEHLT", html},
    {"phasenhof://app/zuzazid/werkbank/labor", 404, "FEHLT", html},
  };
  Schema s = schema();
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.uri);
    Lieferung l = s.beantworten("GET", Schema::pfadAus(f.uri), std::nullopt);
    EXPECT_EQ(l.status, f.status);
    EXPECT_EQ(l.daten, f.daten);
    if (!f.art.empty()) {
      EXPECT_EQ(l.art, f.art);
    }
    EXPECT_FALSE(l.ablage);
  }
  // "/api" and "/zuzazid/werkbank/labor" lack the slash that ends a service prefix, so even they
  // must be treated as files.
  EXPECT_TRUE(aufrufe.empty());
}

TEST_F(SchemaTest, NothingOutsideTheRootIsServed) {
  // Each case aims at a different shortcut. `web2` begins with the root's own name, so a plain
  // text comparison of prefixes would let it through. The doubled slash before an absolute path
  // matters because joining a path with an absolute one discards the root. "index.html%00.png"
  // would name a real file if the name were cut at the NUL. "/ordner/../../geheim" reaches the
  // secret only once ".html" is added, so the check must also cover the fallbacks.
  const std::vector<std::string> faelle = {
    "phasenhof://app/../geheim.html",
    "phasenhof://app/%2e%2e/geheim.html",
    "phasenhof://app/..%2Fgeheim.html",
    "phasenhof://app/ordner/%2E%2E%2F%2E%2E%2Fgeheim",
    "phasenhof://app/../web2/x.html",
    "phasenhof://app/%2e%2e%2fweb2%2fx",
    "phasenhof://app//" + basis.string() + "/geheim.html",
    "phasenhof://app/index.html%00.png",
    "phasenhof://app/ausweg.html",
    "phasenhof://app/ausweg",
    "phasenhof://app/" + std::string(100 * 1024, 'a'),
  };
  Schema s = schema();
  for (const auto& uri : faelle) {
    // Cut short, since the last case is over 100 KB long.
    SCOPED_TRACE(uri.substr(0, 80));
    Lieferung l = s.beantworten("GET", Schema::pfadAus(uri), std::nullopt);
    EXPECT_EQ(l.status, 404);
    EXPECT_EQ(l.daten, "FEHLT");
    EXPECT_FALSE(s.holen(uri));
  }
}

// With `404.html` gone the reply falls back to a built-in text, still sent as HTML.
TEST_F(SchemaTest, NotFoundWithoutAPageOfItsOwn) {
  fs::remove(web / "404.html");
  Lieferung l = schema().beantworten("GET", "/nichtda", std::nullopt);
  EXPECT_EQ(l.status, 404);
  EXPECT_EQ(l.daten, "Nicht gefunden");
  EXPECT_EQ(l.art, "text/html; charset=utf-8");
}

// The two labs receive the path with their prefix removed, "/zuzazid/messplatz/labor/api/zustand"
// becoming "/api/zustand", while `werkstatt` receives it whole. Status and body come back
// unchanged, a service's own 404 included: the site's 404 page does not replace it.
TEST_F(SchemaTest, ServicesGetMethodPathAndBody) {
  Schema s = schema();
  Lieferung werkbank = s.beantworten("POST", Schema::pfadAus("phasenhof://app/zuzazid/werkbank/labor/api/katalog"),
                   std::string("{\"a\":1}"));
  EXPECT_EQ(werkbank.status, 404);
  EXPECT_EQ(werkbank.daten, R"({"fehler":"nicht gefunden"})");
  Lieferung messplatz = s.beantworten("GET", "/zuzazid/messplatz/labor/api/zustand", std::nullopt);
  EXPECT_EQ(messplatz.daten, R"({"weg":"/api/zustand"})");
  // The escape is decoded and the query dropped before the service sees the path: "abc%20d?x=1"
  // arrives as "abc d".
  Lieferung api = s.beantworten("DELETE", Schema::pfadAus("phasenhof://app/api/jobs/abc%20d?x=1"), std::string());
  EXPECT_EQ(api.status, 202);
  EXPECT_EQ(api.art, "application/json; charset=utf-8");
  EXPECT_EQ(api.daten, R"({"pfad":"/api/jobs/abc d"})");
  Lieferung kaputt = s.beantworten("GET", "/api/kaputt", std::nullopt);
  EXPECT_EQ(kaputt.status, 418);
  // A value that cannot be written as JSON becomes an empty object, and the status stays.
  EXPECT_EQ(kaputt.daten, "{}");

  ASSERT_EQ(aufrufe.size(), 4u);
  EXPECT_EQ(aufrufe[0].dienst, "werkbank");
  EXPECT_EQ(aufrufe[0].methode, "POST");
  EXPECT_EQ(aufrufe[0].weg, "/api/katalog");
  EXPECT_EQ(aufrufe[0].koerper, std::optional<std::string>("{\"a\":1}"));
  EXPECT_EQ(aufrufe[1].dienst, "messplatz");
  EXPECT_FALSE(aufrufe[1].koerper);
  EXPECT_EQ(aufrufe[2].dienst, "werkstatt");
  EXPECT_EQ(aufrufe[2].methode, "DELETE");
  EXPECT_EQ(aufrufe[2].weg, "/api/jobs/abc d");
  // An empty body arrives as an empty string, not as no body.
  EXPECT_EQ(aufrufe[2].koerper, std::optional<std::string>(""));
  EXPECT_TRUE(Schema::istDienst("/api/x"));
  EXPECT_TRUE(Schema::istDienst("/zuzazid/messplatz/labor/"));
  EXPECT_FALSE(Schema::istDienst("/api"));
  EXPECT_FALSE(Schema::istDienst("/zuzazid/werkbank/labor"));
}

// The site's own 404 page in the reply and the empty call log together show that the path was
// refused before any service ran. A ".." counts as a whole segment wherever it stands, at the very
// end too.
TEST_F(SchemaTest, LabPathsThatClimbOrCarryNulNeverReachTheService) {
  Schema s = schema();
  for (const std::string uri : {"phasenhof://app/zuzazid/werkbank/labor/../../../geheim.html",
                 "phasenhof://app/zuzazid/werkbank/labor/a/%2e%2e/b",
                 "phasenhof://app/zuzazid/messplatz/labor/..",
                 "phasenhof://app/zuzazid/messplatz/labor/x%00y"}) {
    SCOPED_TRACE(uri);
    Lieferung l = s.beantworten("GET", Schema::pfadAus(uri), std::nullopt);
    EXPECT_EQ(l.status, 404);
    EXPECT_EQ(l.daten, "FEHLT");
    EXPECT_FALSE(s.holen(uri));
  }
  EXPECT_TRUE(aufrufe.empty());
  // Dots inside a segment name are ordinary.
  s.beantworten("GET", "/zuzazid/messplatz/labor/a..b/...", std::nullopt);
  EXPECT_EQ(aufrufe.size(), 1u);
}

// `holen` yields only what the URI names exactly. "/nur" and "/ordner/" are refused although
// `beantworten` would serve them through a fallback, and so is the job API.
TEST_F(SchemaTest, FetchForSaving) {
  Schema s = schema();
  EXPECT_FALSE(s.holen("phasenhof://app/"));
  EXPECT_FALSE(s.holen("phasenhof://app/nur"));
  EXPECT_FALSE(s.holen("phasenhof://app/ordner/"));
  EXPECT_FALSE(s.holen("phasenhof://app/api/jobs/abc"));
  auto index = s.holen("phasenhof://app/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->daten, "START");
  EXPECT_FALSE(index->ablage);
  // The service is asked here, and its 404 becomes an empty result.
  EXPECT_FALSE(s.holen("phasenhof://app/zuzazid/werkbank/labor/fehlt.stl"));
  auto kappe = s.holen("phasenhof://app/zuzazid/werkbank/labor/kappe.stl");
  ASSERT_TRUE(kappe);
  EXPECT_EQ(kappe->daten, "solid");
  EXPECT_EQ(kappe->ablage, std::optional<std::string>("kappe.stl"));
  // Just the two lab requests were logged, so the refused job path never reached `werkstatt`.
  ASSERT_EQ(aufrufe.size(), 2u);
  EXPECT_EQ(aufrufe[1].methode, "GET");
  EXPECT_FALSE(aufrufe[1].koerper);
}

TEST(SchemaPfad, DecodingAndParts) {
  // Broken escapes stay as written, and a slash inside the query does not start a path. The NUL
  // case gives its length, 4, because the literal would otherwise end after "/a". "%2e%2E%2f"
  // becomes "/../": decoding does not resolve dots, so the refusal has to come after it.
  const std::vector<std::pair<std::string, std::string>> faelle = {
    {"phasenhof://app", "/"},
    {"phasenhof://app/", "/"},
    {"phasenhof://app?x=/y", "/"},
    {"phasenhof://app/a%20b?q=%41#f", "/a b"},
    {"phasenhof://app/%zz%4", "/%zz%4"},
    {"phasenhof://app/%C3%BC", "/\xC3\xBC"},
    {"phasenhof://app/a%00b", std::string("/a\0b", 4)},
    {"phasenhof://app/%2e%2E%2f", "/../"},
  };
  for (const auto& [uri, pfad] : faelle) EXPECT_EQ(Schema::pfadAus(uri), pfad) << uri;
}

TEST(SchemaDienste, TheRealServicesAnswer) {
  const plattform::testhilfe::TemporaererOrdner ordner("schema-dienste");
  // Without the second argument the `Schema` uses the real services; the root is an empty folder,
  // so no answer can come from a file.
  Schema s(ordner.pfad());
  Lieferung labor = s.beantworten("GET", "/zuzazid/werkbank/labor/api/katalog", std::nullopt);
  EXPECT_EQ(labor.status, 200);
  EXPECT_EQ(nlohmann::json::parse(labor.daten)["plaetze"].size(), 13u);
  // The station itself answers below its prefix.
  Lieferung station = s.beantworten("GET", "/zuzazid/messplatz/labor/api/gibtsnicht", std::nullopt);
  EXPECT_EQ(station.status, 404);
  EXPECT_EQ(station.daten, R"({"fehler":"nicht gefunden"})");
  Lieferung lauf = s.beantworten("GET", "/zuzazid/messplatz/labor/api/rechnung-bell", std::nullopt);
  EXPECT_EQ(lauf.status, 200);
  // Only the start of a JSON object is checked, so the computed values are not pinned here.
  EXPECT_EQ(lauf.daten.substr(0, 1), "{");
  Lieferung api = s.beantworten("POST", "/api/status", std::string("x"));
  EXPECT_EQ(api.status, 404);
  EXPECT_EQ(api.daten, R"({"error":"Nicht gefunden."})");
}

// The workbench's sheets through the handler: a package is a download under its own name, and what the
// handler offers for saving is the same.
TEST(SchemaDienste, WorkbenchSheetsAndDownloads) {
  const plattform::testhilfe::TemporaererOrdner ordner("schema-werkbank");
  Schema s(ordner.pfad());
  Lieferung paket = s.beantworten("GET", "/zuzazid/werkbank/labor/blatt/paket-messplatz", std::nullopt);
  EXPECT_EQ(paket.status, 200);
  EXPECT_EQ(paket.art, "application/gzip");
  ASSERT_TRUE(paket.ablage);
  EXPECT_EQ(anhangKopf(*paket.ablage), "attachment; filename=\"messplatz-paket.tar.gz\"");
  const fs::path datei = ordner.pfad() / "paket.tar.gz";
  std::ofstream(datei, std::ios::binary) << paket.daten;
  // The system's `tar` lists the package, an independent check that the bytes survived the handler
  // as a readable gzip archive.
  FILE* p = popen(("tar tzf '" + datei.string() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string liste;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) liste.append(puffer, n);
  // The output is read to its end first, so `tar` is not cut off while writing and its exit status
  // counts.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_NE(liste.find("messplatz/README.md\n"), std::string::npos) << liste;

  Lieferung bau = s.beantworten("GET", "/zuzazid/werkbank/labor/blatt/bau-json", std::nullopt);
  EXPECT_EQ(bau.status, 200);
  EXPECT_EQ(bau.art, "text/plain; charset=utf-8");
  EXPECT_FALSE(bau.ablage);
  const auto deckel = s.holen("phasenhof://app/zuzazid/werkbank/labor/blatt/stl-deckel");
  ASSERT_TRUE(deckel);
  // The name comes from the service, not from the address, whose last segment is "stl-deckel".
  EXPECT_EQ(deckel->ablage, "deckel.stl");
  EXPECT_EQ(deckel->daten.rfind("solid deckel", 0), 0u);
}

}  // namespace
