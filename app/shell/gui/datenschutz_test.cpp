// The privacy notice on a virtual display: when it shows, its language, Return confirming it, the reader
// window and where the reader's links go.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "gui_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/umgebung_testhilfe.h"
#include "plattform/vorgaben.h"
#include "shell/datenschutz.h"
#include "shell/steuerung.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSchluessel = "datenschutzHinweisBestaetigt";

// Base of the tests here. SetUp() prepares the environment and the application but launches
// nothing, so a test can store settings first and then call starten(), which makes the controller
// read them at launch. Tests with another language override sprachen(); SetUp() runs after
// construction, so the override is the one called.
class DatenschutzTest : public ::testing::Test {
 protected:
  // The person's preferred languages (LANGUAGE), as the application finds them from its start.
  virtual std::string sprachen() const { return ""; }

  void SetUp() override {
    using plattform::testhilfe::umgebung;
    // The language variables are set before gui::anwendung() creates the application, which finds
    // them from its start. LC_ALL and LC_MESSAGES outrank LANG, so values inherited from the
    // machine running the tests are removed.
    ASSERT_TRUE(umgebung("LANGUAGE", sprachen()));
    ASSERT_TRUE(umgebung("LANG", "C.UTF-8"));
    ASSERT_TRUE(umgebung("LC_ALL", std::nullopt));
    ASSERT_TRUE(umgebung("LC_MESSAGES", std::nullopt));
    app = gui::anwendung();
  }

  // Launches the controller and waits until the main window and the notice (when one is due) are up.
  void starten() {
    steuerung = std::make_unique<Steuerung>(app);
    steuerung->starten();
    ASSERT_TRUE(gui::geladen(steuerung->web()));
    // The loaded page says nothing about the notice, so the main loop runs 200 ms more. Tests look
    // up Datenschutz::hinweisFenster() directly after this, also to find that there is none.
    gui::pumpen(200);
  }

  Gtk::Window& haupt() { return *steuerung->fenster(); }

  // Confirms the notice now shown through its button, as a click would.
  void bestaetigen() {
    ASSERT_NE(Datenschutz::hinweisFenster(), nullptr);
    // The label follows the language the program chose, so German and English tests share this
    // helper.
    Gtk::Button* ok = gui::knopf(*Datenschutz::hinweisFenster(), Datenschutz::deutsch() ? "Verstanden" : "Got it");
    ASSERT_NE(ok, nullptr);
    gui::klicken(ok);
    // Waits until the notice is gone, so that a caller can read the stored value or show the
    // notice again straight away.
    ASSERT_TRUE(gui::warteBis([] { return Datenschutz::hinweisFenster() == nullptr; }));
  }

  // Empty when the key is missing, which keeps "never answered" apart from a stored 0.
  std::optional<long long> gespeichert() { return plattform::Vorgaben::global().ganzzahl(kSchluessel); }

  // Declared before the controller: members are destroyed in reverse order, so the controller goes
  // first while the application it was given is still held here.
  Glib::RefPtr<Gtk::Application> app;
  std::unique_ptr<Steuerung> steuerung;
};

TEST_F(DatenschutzTest, FreshConfigurationShowsTheGermanSheetAndReturnConfirms) {
  starten();
  Gtk::Window* hinweis = Datenschutz::hinweisFenster();
  ASSERT_NE(hinweis, nullptr);
  ASSERT_TRUE(gui::warteBis([&] { return hinweis->get_mapped(); }));
  EXPECT_EQ(hinweis->get_title(), "Datenschutz");
  EXPECT_TRUE(hinweis->get_modal());
  EXPECT_FALSE(hinweis->get_deletable());
  EXPECT_EQ(hinweis->get_transient_for(), &haupt());
  std::string texte = gui::texte(*hinweis);
  EXPECT_NE(texte.find("Datenschutz bei Phasenhof Labor\n"), std::string::npos);
  EXPECT_NE(texte.find("Phasenhof Labor rechnet ganz auf deinem Rechner. Wir erheben keine Daten."), std::string::npos);
  EXPECT_NE(texte.find("Ins Internet geht sie nur, wenn du einen Link zu phasenhof.example öffnest."),
            std::string::npos);
  // A close request does not end it.
  hinweis->close();
  // Time for a close that did take effect to show, so the checks below do not pass merely by being
  // early.
  gui::pumpen(200);
  EXPECT_EQ(Datenschutz::hinweisFenster(), hinweis);
  EXPECT_TRUE(hinweis->get_visible());
  EXPECT_TRUE(gui::kopfGemalt(haupt()));
  gui::bildschirmfoto("datenschutz-hinweis");

  // Tests for the missing key, not for a value: a stored 0 would fail too. Neither showing the
  // notice nor the refused close may write anything.
  EXPECT_FALSE(gespeichert());
  // Return pressed in the notice closes it on the press; its release goes to what has the focus then.
  EXPECT_TRUE(gui::tastatur(*hinweis, "key Return"));
  ASSERT_TRUE(gui::warteBis([] { return Datenschutz::hinweisFenster() == nullptr; }));
  EXPECT_EQ(gespeichert(), 1);
  EXPECT_TRUE(Datenschutz::bestaetigt());
  // The key is in the file, for the next start.
  std::ifstream datei(plattform::konfigOrdner() / "vorgaben.ini");
  // Reads the raw file instead of asking Vorgaben again, since a value held in memory alone would
  // satisfy gespeichert() and still be lost at the next start.
  std::stringstream inhalt;
  inhalt << datei.rdbuf();
  EXPECT_NE(inhalt.str().find("datenschutzHinweisBestaetigt=1"), std::string::npos);
}

// A link clicked with the mouse, its reader closed again: Return still confirms the notice and does not
// bring the reader back.
TEST_F(DatenschutzTest, ReturnConfirmsAfterTheReaderWasClosed) {
  starten();
  Gtk::Window* hinweis = Datenschutz::hinweisFenster();
  ASSERT_NE(hinweis, nullptr);
  ASSERT_TRUE(gui::warteBis([&] { return hinweis->get_mapped(); }));
  // Keys go to the focused window, so the notice takes the focus before the mouse and keyboard
  // input begins.
  ASSERT_TRUE(gui::fokus(*hinweis));
  Gtk::Button* link = gui::knopf(*hinweis, "Datenschutzerklärung");
  ASSERT_NE(link, nullptr);
  // A real pointer click, unlike gui::klicken(), can leave the keyboard focus on the link. Return
  // would then activate the link again instead of confirming, which is the case this test guards
  // against.
  ASSERT_TRUE(gui::klickeAuf(*link));
  ASSERT_TRUE(gui::warteBis([] { return Datenschutz::leseFenster() && Datenschutz::leseFenster()->get_visible(); }));
  ASSERT_TRUE(gui::geladen(Datenschutz::leseWeb()));
  Gtk::Window* leser = Datenschutz::leseFenster();
  leser->close();
  // The reader is hidden, not destroyed; the same pointer is asked again at the end.
  ASSERT_TRUE(gui::warteBis([&] { return !leser->get_visible(); }));
  EXPECT_TRUE(gui::tastatur(*hinweis, "key Return"));
  ASSERT_TRUE(gui::warteBis([] { return Datenschutz::hinweisFenster() == nullptr; }));
  EXPECT_EQ(gespeichert(), 1);
  // A reader reopened by the key press could appear a little later than the notice closes, hence
  // the wait before checking that it stayed hidden.
  gui::pumpen(300);
  EXPECT_FALSE(leser->get_visible());
}

TEST_F(DatenschutzTest, StoredValueDecidesAndOneSheetAtATime) {
  // Stored before the launch, so the start itself must bring up no notice.
  plattform::Vorgaben::global().setzeGanzzahl(kSchluessel, 1);
  starten();
  EXPECT_EQ(Datenschutz::hinweisFenster(), nullptr);
  struct Fall {
    std::optional<long long> wert;
    bool gezeigt;
  };
  // Values above zero count as confirmed; 0, -1 and a missing key do not. Each round sets or
  // removes the key itself, because confirming in the round before has written 1.
  for (const Fall& f : {Fall{0, true}, Fall{-1, true}, Fall{std::nullopt, true}, Fall{1, false}, Fall{7, false}}) {
    SCOPED_TRACE(f.wert ? std::to_string(*f.wert) : "fehlt");
    if (f.wert) {
      plattform::Vorgaben::global().setzeGanzzahl(kSchluessel, *f.wert);
    } else {
      plattform::Vorgaben::global().entfernen(kSchluessel);
    }
    // No waiting here: the notice must exist, or not, as soon as the call returns.
    Datenschutz::zeigenWennNoetig(haupt());
    EXPECT_EQ(Datenschutz::hinweisFenster() != nullptr, f.gezeigt);
    if (f.gezeigt) {
      bestaetigen();
      EXPECT_EQ(gespeichert(), 1);
    }
  }
  // From the menu: shown even when confirmed; a second request brings the same sheet forward.
  Datenschutz::zeigen(haupt());
  // The last round left 7 stored, which counts as confirmed, so this notice comes from the
  // explicit request alone.
  Gtk::Window* erstes = Datenschutz::hinweisFenster();
  ASSERT_NE(erstes, nullptr);
  Datenschutz::zeigen(haupt());
  EXPECT_EQ(Datenschutz::hinweisFenster(), erstes);
  int sichtbar = 0;
  // Adds 1 for each visible window with the notice's title. The pointer comparison above would not
  // reveal a second notice that was opened beside the first.
  for (Gtk::Window* w : app->get_windows()) sichtbar += w->get_visible() && w->get_title() == "Datenschutz";
  EXPECT_EQ(sichtbar, 1);
  bestaetigen();
}

// The notice in the language a person prefers first, German or English; each language from the start of a
// process of its own, as a person's session gives it.
struct Sprache {
  const char* language;
  bool deutsch;
};

// GoogleTest finds this by its name and prints the case with it in messages, instead of the bytes
// of the struct.
void PrintTo(const Sprache& s, std::ostream* aus) { *aus << "LANGUAGE=" << s.language; }

class DatenschutzSprache : public DatenschutzTest, public ::testing::WithParamInterface<Sprache> {
 protected:
  std::string sprachen() const override { return GetParam().language; }
};

TEST_P(DatenschutzSprache, LanguageFollowsTheFirstPreferredOne) {
  // Already confirmed, so the launch shows nothing and the notice examined below is the one
  // requested through zeigen().
  plattform::Vorgaben::global().setzeGanzzahl(kSchluessel, 1);
  starten();
  const bool deutsch = GetParam().deutsch;
  Datenschutz::zeigen(haupt());
  ASSERT_NE(Datenschutz::hinweisFenster(), nullptr);
  std::string texte = gui::texte(*Datenschutz::hinweisFenster());
  EXPECT_EQ(Datenschutz::hinweisFenster()->get_title(), deutsch ? "Datenschutz" : "Privacy");
  EXPECT_NE(texte.find(deutsch ? "Datenschutz bei Phasenhof Labor" : "Privacy in Phasenhof Lab"), std::string::npos);
  if (!deutsch) {
    EXPECT_NE(texte.find("It only goes online when you open a link to phasenhof.example."), std::string::npos);
    EXPECT_NE(gui::knopf(*Datenschutz::hinweisFenster(), "Privacy policy"), nullptr);
    EXPECT_NE(gui::knopf(*Datenschutz::hinweisFenster(), "Legal notice"), nullptr);
  }
  bestaetigen();
}

// The language part decides, not the country: "de_AT" is German, "en_DE" English. A language that
// is neither, such as "fr", gets English, and so does "DE-de", whose capitals are not taken for
// German.
INSTANTIATE_TEST_SUITE_P(Sprachen, DatenschutzSprache,
                         ::testing::Values(Sprache{"de_AT", true}, Sprache{"de", true}, Sprache{"en_DE", false},
                                           Sprache{"fr", false}, Sprache{"DE-de", false}, Sprache{"", true}),
                         [](const ::testing::TestParamInfo<Sprache>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and they must be non-empty and unique. "DE-de" becomes
                           // "DE_de", which stays distinct from "de"; the empty case is called
                           // "keine".
                           std::string name = *info.param.language ? info.param.language : "keine";
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

struct Leser {
  std::string titel, uri;
};

// Reads title and address afresh at each call. The reader window must exist by then, as both
// lookups are used without a check.
Leser leser() {
  return {Datenschutz::leseFenster()->get_title(), webkit_web_view_get_uri(Datenschutz::leseWeb())};
}

TEST_F(DatenschutzTest, LinksOpenTheOneReaderWindow) {
  starten();
  ASSERT_NE(Datenschutz::hinweisFenster(), nullptr);
  gui::klicken(gui::knopf(*Datenschutz::hinweisFenster(), "Datenschutzerklärung"));
  ASSERT_NE(Datenschutz::leseFenster(), nullptr);
  Gtk::Window* fenster = Datenschutz::leseFenster();
  ASSERT_TRUE(gui::geladen(Datenschutz::leseWeb()));
  EXPECT_EQ(leser().titel, "Datenschutzerklärung");
  EXPECT_EQ(leser().uri, "phasenhof://app/datenschutz#mac");
  // A window has width 0 until it is laid out, so the size is compared only after that.
  ASSERT_TRUE(gui::warteBis([&] { return fenster->get_width() > 0; }));
  EXPECT_EQ(fenster->get_width(), 900);
  EXPECT_EQ(fenster->get_height(), 760);
  // The result comes back as JSON text, hence the escaped quotes and brackets. The second element
  // proves that the page really has the anchor named in the address.
  auto seite = gui::js(Datenschutz::leseWeb(), "return [document.title, document.getElementById('mac') !== null];");
  EXPECT_EQ(seite.text, "[\"Datenschutzerklärung · Phasenhof Labor\",true]");
  // The sheet stays open.
  EXPECT_NE(Datenschutz::hinweisFenster(), nullptr);
  EXPECT_TRUE(gui::textGemalt(*fenster));
  gui::bildschirmfoto("datenschutz-leser");

  gui::klicken(gui::knopf(*Datenschutz::hinweisFenster(), "Impressum"));
  // Window and web view are already there with the first page, so the wait is for the new address
  // rather than for a window to appear.
  ASSERT_TRUE(gui::warteBis([] { return leser().uri == "phasenhof://app/impressum"; }));
  EXPECT_EQ(Datenschutz::leseFenster(), fenster);
  EXPECT_EQ(leser().titel, "Impressum");
  bestaetigen();

  // Closing only hides it; the notice shown again from the menu reuses it.
  fenster->close();
  EXPECT_TRUE(gui::warteBis([&] { return !fenster->get_visible(); }));
  Datenschutz::zeigen(haupt());
  gui::klicken(gui::knopf(*Datenschutz::hinweisFenster(), "Datenschutzerklärung"));
  // The reader still held the other page when it was hidden, so this shows that reuse loads the
  // requested page and does not just bring back the old one.
  ASSERT_TRUE(gui::warteBis([] { return leser().uri == "phasenhof://app/datenschutz#mac"; }));
  EXPECT_EQ(Datenschutz::leseFenster(), fenster);
  EXPECT_TRUE(fenster->get_visible());
  EXPECT_EQ(leser().titel, "Datenschutzerklärung");
  bestaetigen();
}

// The English notice's links open the English pages, in the one reader window.
class DatenschutzEnglisch : public DatenschutzTest {
 protected:
  std::string sprachen() const override { return "en_GB"; }
};

TEST_F(DatenschutzEnglisch, LinksOpenTheEnglishPagesInTheOneReaderWindow) {
  starten();
  ASSERT_NE(Datenschutz::hinweisFenster(), nullptr);
  gui::klicken(gui::knopf(*Datenschutz::hinweisFenster(), "Privacy policy"));
  // The window is tested first because leser() dereferences it; the && keeps the polling harmless
  // until the reader exists.
  ASSERT_TRUE(gui::warteBis([] { return Datenschutz::leseFenster() && leser().uri == "phasenhof://app/en/privacy"; }));
  Gtk::Window* fenster = Datenschutz::leseFenster();
  EXPECT_TRUE(fenster->get_visible());
  EXPECT_EQ(leser().titel, "Privacy policy");
  gui::klicken(gui::knopf(*Datenschutz::hinweisFenster(), "Legal notice"));
  ASSERT_TRUE(gui::warteBis([] { return leser().uri == "phasenhof://app/en/legal-notice"; }));
  EXPECT_EQ(Datenschutz::leseFenster(), fenster);
  EXPECT_EQ(leser().titel, "Legal notice");
  bestaetigen();
}

// Web and mail links of the reader go to the desktop's default programs (here a stand-in that logs its
// argument); ftp and file links go nowhere, and the reader stays on its page.
TEST_F(DatenschutzTest, ReaderHandsWebAndMailLinksToTheDesktop) {
  fs::path daten = std::getenv("XDG_DATA_HOME");
  fs::path konfig = std::getenv("XDG_CONFIG_HOME");
  fs::path log = daten / "geoeffnet.log";
  // Everything the desktop lookup needs is built in the data and configuration folders named by
  // the environment: a script, a desktop entry that starts it, and the list that makes it the
  // default. It must be in place before the first link is clicked.
  fs::create_directories(daten / "applications");
  fs::path melder = daten / "melden.sh";
  std::ofstream(melder) << "#!/bin/sh\necho \"$1\" >> '" << log.string() << "'\n";
  // The desktop entry starts the script directly, so it needs the execute permission.
  chmod(melder.c_str(), 0755);
  std::ofstream(daten / "applications" / "pruefling.desktop")
      << "[Desktop Entry]\nType=Application\nName=Pruefling\nExec=" << melder.string() << " %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/ftp;"
         "text/plain;text/html;\nNoDisplay=true\n";
  std::ofstream(konfig / "mimeapps.list")
      << "[Default Applications]\n"
      << "x-scheme-handler/http=pruefling.desktop\nx-scheme-handler/https=pruefling.desktop\n"
      << "x-scheme-handler/mailto=pruefling.desktop\nx-scheme-handler/ftp=pruefling.desktop\n"
      << "text/plain=pruefling.desktop\ntext/html=pruefling.desktop\n";

  plattform::Vorgaben::global().setzeGanzzahl(kSchluessel, 1);
  starten();
  Datenschutz::lesefenster("/impressum", "Impressum");
  WebKitWebView* web = Datenschutz::leseWeb();
  ASSERT_TRUE(gui::geladen(web));
  // Each entry is a JavaScript expression, not an address: the first reads the target of a link in
  // the page, the others are string literals with their own quotes.
  for (const char* ziel : {"document.getElementById('seite').href", "'mailto:kontakt@phasenhof.example'",
                           "'ftp://phasenhof.example/datei'", "'file:///etc/hostname'", "'about:blank'"}) {
    SCOPED_TRACE(ziel);
    // Clicks a freshly added link inside the page, so the request takes the path of a page link
    // instead of being loaded from outside.
    auto r = gui::js(web, std::string("const a = document.createElement('a'); a.href = ") + ziel +
                              "; document.body.append(a); a.click(); return a.href;");
    EXPECT_TRUE(r.ok) << r.text;
    // Leaves time for a navigation to happen before the address is compared; an immediate check
    // would still see the old page.
    gui::pumpen(400);
    EXPECT_EQ(webkit_web_view_get_uri(web), std::string("phasenhof://app/impressum"));
  }
  // Reads the whole log anew each time, since a separate process appends to it. A log not yet
  // created reads as empty.
  auto zeilen = [&] {
    std::ifstream ein(log);
    std::string inhalt((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
    return inhalt;
  };
  const std::string draussen = "https://phasenhof.example/\nmailto:kontakt@phasenhof.example\n";
  // Waits for the length only, so that wrong content is reported by the exact comparison below and
  // not as a timeout.
  ASSERT_TRUE(gui::warteBis([&] { return zeilen().size() >= draussen.size(); })) << zeilen();
  // Nothing else follows.
  gui::pumpen(500);
  // Exact equality covers the order and also the absence of the ftp, file and about:blank targets.
  EXPECT_EQ(zeilen(), draussen);
  // The address alone could stay the same while the content changed, so the heading is read from
  // the document itself. The quotes belong to the JSON form of the result.
  auto text = gui::js(web, "return document.getElementById('titel').textContent;");
  EXPECT_EQ(text.text, "\"Impressum\"");
}

}  // namespace
