// Links of the main window as a person follows them on a virtual display: web and mail links and the
// product's site pages go to the desktop's default programs (a stand-in that logs), data links stay, the lab
// start pages get their slash, no new window is ever made, and downloads end in the save dialog, the saved
// file and the file manager (a stand-in on the session bus) or the print-file alert; without a file manager
// an alert says where the file lies.
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <sys/stat.h>

#include "gui_testhilfe.h"
#include "plattform/vorgaben.h"
#include "shell/steuerung.h"

// The application's answers to the main view's navigation questions, noted on their way to WebKit: this
// program's webkit_policy_decision_use and _ignore stand in front of WebKit's (found with RTLD_NEXT), so
// the answer the application's handler gives is seen, not only what WebKit makes of it afterwards.
namespace {
std::map<std::string, bool>& antworten() {  // URL → whether the view may go there
  static std::map<std::string, bool> a;
  return a;
}
// Decisions about a response are of another type and return at once. Questions about a new window
// share the navigation type, so they are noted as well. Without an action or a URL nothing is
// entered.
void notieren(WebKitPolicyDecision* d, bool gehen) {
  if (!WEBKIT_IS_NAVIGATION_POLICY_DECISION(d)) return;
  WebKitNavigationAction* h = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
  const char* uri = h ? webkit_uri_request_get_uri(webkit_navigation_action_get_request(h)) : nullptr;
  if (uri) antworten()[uri] = gehen;
}
}  // namespace

// C linkage keeps the symbol name unmangled, which is what lets this definition take the place of
// WebKit's. The real function is looked up once, at the first call, with RTLD_NEXT: calling it by
// its own name would end up here again and recurse without end.
extern "C" void webkit_policy_decision_use(WebKitPolicyDecision* d) {
  static const auto echt = reinterpret_cast<void (*)(WebKitPolicyDecision*)>(dlsym(RTLD_NEXT, "webkit_policy_decision_use"));
  notieren(d, true);
  echt(d);
}
// The counterpart for a refusal, noted as false. It too must pass the call on, or WebKit would
// never learn the answer.
extern "C" void webkit_policy_decision_ignore(WebKitPolicyDecision* d) {
  static const auto echt =
      reinterpret_cast<void (*)(WebKitPolicyDecision*)>(dlsym(RTLD_NEXT, "webkit_policy_decision_ignore"));
  notieren(d, false);
  echt(d);
}

namespace {

namespace fs = std::filesystem;

// A file that is not there gives an empty string, not an error. A test can therefore poll the log
// before anything has been opened.
std::string lesen(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

// The file manager's interface, as a stand-in that only records what it was asked to show.
constexpr const char* kDateimanager = R"(<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>)";

// Each test gets a prepared desktop (default programs, download folder, file manager) and a
// started main window. The tests click links in the page and then read what arrived outside it:
// `log` for opened programs, `gezeigt` for the file manager, `downloads` for saved files.
struct LinksTest : ::testing::Test {
  void SetUp() override {
    daten = std::getenv("XDG_DATA_HOME");
    konfig = std::getenv("XDG_CONFIG_HOME");
    downloads = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "Downloads";
    fs::create_directories(downloads);
    log = daten / "geoeffnet.log";
    fs::create_directories(daten / "applications");
    // Appends its first argument as one line to the log. Several openings thus stay in order, and
    // a doubled one would show as an extra line.
    fs::path melder = daten / "melden.sh";
    std::ofstream(melder) << "#!/bin/sh\necho \"$1\" >> '" << log.string() << "'\n";
    // A file written through a stream has no execute permission, and the Exec lines below start
    // this script directly.
    chmod(melder.c_str(), 0755);
    std::ofstream(daten / "applications" / "pruefling.desktop")
        << "[Desktop Entry]\nType=Application\nName=Pruefling\nExec=" << melder.string() << " %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n";
    // The name carries the ending ".app" on purpose: the alert's button is expected to read "In
    // Schneider öffnen", without it.
    std::ofstream(daten / "applications" / "schneider.desktop")
        << "[Desktop Entry]\nType=Application\nName=Schneider.app\nExec=" << melder.string() << " %u\n"
        << "MimeType=model/stl;\nNoDisplay=true\n";
    std::ofstream(konfig / "mimeapps.list")
        << "[Default Applications]\n"
        << "x-scheme-handler/http=pruefling.desktop\nx-scheme-handler/https=pruefling.desktop\n"
        << "x-scheme-handler/mailto=pruefling.desktop\n"
        << (mitSlicer ? "model/stl=schneider.desktop\n" : "");
    // Leaving out the default above is not enough: GIO also offers a program that merely declares
    // the type in its desktop file. For a run without a slicer the entry itself has to go.
    if (!mitSlicer) fs::remove(daten / "applications" / "schneider.desktop");
    // GLib reads this file once and keeps the folders it found, so it has to be in place before
    // something asks for the download folder.
    std::ofstream(konfig / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
    if (mitDateimanager) dateimanagerAnmelden();

    app = gui::anwendung();
    plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
    Schema::Dienste dienste = Schema::Dienste::echte();
    // Only the Werkbank service is replaced; the others stay the real ones. It is given the rest
    // of the path: the link /zuzazid/werkbank/labor/druck/kappe arrives here as /druck/kappe. The
    // last field of the answer is the file name that the save dialog is expected to propose.
    dienste.werkbank = [](const std::string&, const std::string& weg, const Schema::Koerper&) {
      if (weg != "/druck/kappe") return Lieferung::json(404, {{"fehler", "nicht gefunden"}});
      Lieferung l{200, "model/stl", "solid kappe\nendsolid kappe\n", std::string("kappe.stl")};
      return l;
    };
    steuerung = std::make_unique<Steuerung>(app, dienste);
    steuerung->starten();
    web = steuerung->web();
    // Clicks go to real screen positions, so the page must be loaded and the window painted before
    // a test starts. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(gui::geladen(web));
    ASSERT_TRUE(gui::kopfGemalt(*steuerung->fenster()));
  }

  // Takes the file manager's well-known name on the session bus. The object is registered before
  // the name is requested, so a caller that sees the name also finds the object behind it.
  void dateimanagerAnmelden() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    GDBusNodeInfo* knoten = g_dbus_node_info_new_for_xml(kDateimanager, nullptr);
    static const GDBusInterfaceVTable tafel = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* werte,
           GDBusMethodInvocation* aufruf, gpointer daten) {
          // The handler is a plain C callback and cannot capture anything, so the fixture's list
          // reaches it through the user data given at registration.
          auto* gezeigt = static_cast<std::vector<std::string>*>(daten);
          GVariantIter* liste = nullptr;
          const gchar* start = nullptr;
          // The iterator is newly allocated and freed below. The strings are only borrowed from
          // the message, and push_back copies them into the list. The second argument has to be
          // unpacked to match the signature but is not used.
          g_variant_get(werte, "(as&s)", &liste, &start);
          const gchar* uri = nullptr;
          while (g_variant_iter_next(liste, "&s", &uri)) gezeigt->push_back(uri);
          g_variant_iter_free(liste);
          // The method has no results, yet the call must be answered, or the caller would wait
          // until its timeout.
          g_dbus_method_invocation_return_value(aufruf, nullptr);
        },
        nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", knoten->interfaces[0], &tafel, &gezeigt,
                                      nullptr, nullptr);
    g_bus_own_name_on_connection(bus, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                 nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed node
    // can be released here.
    g_dbus_node_info_unref(knoten);
  }

  std::string geoeffnet() { return lesen(log); }

  // Adds a link (or button) to the page and clicks it with the pointer, as a person would.
  void klicken(const std::string& html) {
    // A previous test element is removed first, so one at most is in the page. Dumping the HTML as
    // JSON gives a valid JavaScript string whatever quotes it contains. The first animation
    // callback runs before its frame is laid out; waiting for the second means the position is
    // measured after a frame with the element.
    auto r = gui::js(web, "document.getElementById('pruefung')?.remove();"
                          "const d = document.createElement('div'); d.id = 'pruefung';"
                          "d.style = 'position:fixed;left:0;top:0;z-index:9;background:#fff;padding:10px';"
                          "d.innerHTML = " + nlohmann::json(html).dump() + "; document.body.append(d);"
                          "await new Promise(f => requestAnimationFrame(() => requestAnimationFrame(f)));"
                          "const r = d.firstElementChild.getBoundingClientRect();"
                          "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];");
    ASSERT_TRUE(r.ok) << r.text;
    auto stelle = nlohmann::json::parse(r.text);
    graphene_rect_t rahmen;
    Gtk::Window& fenster = *steuerung->fenster();
    // The page reports the link's centre relative to the web view, while xdotool needs it relative
    // to the X window. Two offsets are added: the view's place inside the window widget, and the
    // widget's place on its surface, which differs from zero when the window draws its own shadow.
    // For instance, a view at 0,47, a transform of 12,10 and a centre at 40,20 give 52,77. One
    // page pixel counts as one window pixel, so this holds for an unzoomed page.
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(web), GTK_WIDGET(fenster.gobj()), &rahmen));
    double dx = 0, dy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(fenster.gobj()), &dx, &dy);
    int x = int(rahmen.origin.x + dx) + stelle[0].get<int>(), y = int(rahmen.origin.y + dy) + stelle[1].get<int>();
    auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(fenster.gobj())));
    ASSERT_EQ(gui::ausfuehren("xdotool mousemove --window " + std::to_string(xid) + " " + std::to_string(x) + " " +
                              std::to_string(y) + " click 1"),
              0);
  }

  // The open save dialog, if any.
  GtkFileChooser* sichernDialog() {
    // Only a mapped dialog counts, so one that exists but is hidden is not taken for open. The
    // pointer is borrowed; GTK keeps the ownership.
    for (GtkWindow* w : gui::gtkFenster()) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_mapped(GTK_WIDGET(w))) return GTK_FILE_CHOOSER(w);
    }
    return nullptr;
  }

  // Finds an alert by its exact main text among the mapped windows; null means that none is on
  // screen, which the tests also use to wait for one to close.
  Gtk::MessageDialog* alarm(const std::string& titel) {
    for (Gtk::Window* w : gui::fenster()) {
      auto* d = dynamic_cast<Gtk::MessageDialog*>(w);
      if (d && d->get_mapped() && d->property_text().get_value().raw() == titel) return d;
    }
    return nullptr;
  }

  // Answers the save dialog with Return, as a person accepting the proposed name.
  void annehmen(GtkFileChooser* dialog) { ASSERT_TRUE(gui::tastatur(GTK_WINDOW(dialog), "key Return")); }

  std::string name(GtkFileChooser* dialog) {
    char* n = gtk_file_chooser_get_current_name(dialog);
    std::string s = n ? n : "";
    g_free(n);
    return s;
  }

  // The folder of the file the dialog would save now.
  std::string ordner(GtkFileChooser* dialog) {
    // Both calls hand over a reference. The parent is an object of its own, so the file can be
    // released before the folder's path is read. The answer is empty as long as the dialog has no
    // file yet.
    GFile* datei = gtk_file_chooser_get_file(dialog);
    GFile* f = datei ? g_file_get_parent(datei) : nullptr;
    if (datei) g_object_unref(datei);
    char* p = f ? g_file_get_path(f) : nullptr;
    std::string s = p ? p : "";
    g_free(p);
    if (f) g_object_unref(f);
    return s;
  }

  // Read by SetUp, so a derived fixture has to change these two before it calls the base version.
  bool mitSlicer = true;
  bool mitDateimanager = true;
  fs::path daten, konfig, downloads, log;
  std::vector<std::string> gezeigt;
  Glib::RefPtr<Gtk::Application> app;
  // Declared after `app` and therefore destroyed before it. `web` below is only borrowed from this
  // object.
  std::unique_ptr<Steuerung> steuerung;
  WebKitWebView* web = nullptr;
};

TEST_F(LinksTest, WebMailAndSitePagesLeaveTheApplicationAndThePageStays) {
  struct Fall {
    const char* html;
    const char* draussen;
  };
  const Fall faelle[] = {
      {"<a href='https://example.org/seite?x=1#oben'>web</a>", "https://example.org/seite?x=1#oben"},
      {"<a href='mailto:kontakt@phasenhof.example'>post</a>", "mailto:kontakt@phasenhof.example"},
      {"<a href='/projekt/?a=1#f'>projekt</a>", "https://phasenhof.example/projekt#f"},
      {"<a href='/projekt'>projekt</a>", "https://phasenhof.example/projekt"},
      {"<a href='/en/classical-baseline/#t'>baseline</a>", "https://phasenhof.example/en/classical-baseline#t"},
  };
  // The log only grows, so the expectation grows with it, and each step compares the whole log,
  // not just its last line.
  std::string erwartet;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.html);
    klicken(f.html);
    erwartet += std::string(f.draussen) + "\n";
    ASSERT_TRUE(gui::warteBis([&] { return geoeffnet() == erwartet; })) << geoeffnet();
    EXPECT_STREQ(webkit_web_view_get_uri(web), "phasenhof://app/");
  }
  EXPECT_EQ(gui::js(web, "return document.title;").text, "\"Phasenhof Labor\"");
}

// The reverse of a site page: the lab address gains a slash, while the query is dropped and the
// fragment kept, so labor?a=1#f ends as labor/#f inside the view.
TEST_F(LinksTest, DataLinksStayAndLabStartPagesGetTheirSlash) {
  klicken("<a href='/zuzazid/messplatz/labor?a=1#f'>labor</a>");
  ASSERT_TRUE(gui::warteBis([&] {
    return std::string(webkit_web_view_get_uri(web)) == "phasenhof://app/zuzazid/messplatz/labor/#f";
  }));
  ASSERT_TRUE(gui::geladen(web));
  gui::Ladungen ladungen(web);
  webkit_web_view_load_uri(web, "phasenhof://app/");
  ASSERT_TRUE(ladungen.fertig("phasenhof://app/")) << ladungen.stand();
  ASSERT_TRUE(gui::kopfGemalt(*steuerung->fenster()));
  // WebKit itself keeps pages from sending the top frame to a data URL; loaded by the application, the
  // application lets the view go there (what WebKit then shows is WebKit's).
  const std::string daten = "data:text/html,<title>daten</title>";
  webkit_web_view_load_uri(web, daten.c_str());
  // Asked with count, because the index operator would insert the URL with false and make the wait
  // succeed without an answer.
  ASSERT_TRUE(gui::warteBis([&] { return antworten().count(daten) > 0; }));
  EXPECT_TRUE(antworten()[daten]);
  EXPECT_EQ(geoeffnet(), "");
}

TEST_F(LinksTest, NoNewWindowIsEverMade) {
  size_t vorher = gui::gtkFenster().size();
  klicken("<button onclick=\"window.open('https://example.org/neu')\">aussen</button>");
  ASSERT_TRUE(gui::warteBis([&] { return geoeffnet() == "https://example.org/neu\n"; })) << geoeffnet();
  klicken("<a href='https://example.org/ziel' target='_blank'>ziel</a>");
  ASSERT_TRUE(gui::warteBis([&] { return geoeffnet() == "https://example.org/neu\nhttps://example.org/ziel\n"; }))
      << geoeffnet();
  EXPECT_STREQ(webkit_web_view_get_uri(web), "phasenhof://app/");
  // An address of the application's own is loaded in the existing view, where an outside one went
  // to the default program.
  klicken("<button onclick=\"window.open('/versuche')\">innen</button>");
  ASSERT_TRUE(gui::warteBis([&] { return std::string(webkit_web_view_get_uri(web)) == "phasenhof://app/versuche"; }));
  ASSERT_TRUE(gui::geladen(web));
  // Gives a window that appears late the time to show up before the windows are counted again.
  gui::pumpen(500);
  EXPECT_EQ(gui::gtkFenster().size(), vorher);
}

TEST_F(LinksTest, DownloadAttributeSavesThroughTheDialogAndShowsTheFile) {
  klicken("<a href='/stil.css' download>stil</a>");
  GtkFileChooser* dialog = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (dialog = sichernDialog()) != nullptr; }));
  EXPECT_EQ(name(dialog), "stil.css");
  // The dialog may get its folder a little after it is mapped. The result of the wait is not
  // checked, since the comparison below fails with the actual value anyway.
  gui::warteBis([&] { return !ordner(dialog).empty(); });
  EXPECT_EQ(ordner(dialog), downloads.string());
  gui::pumpen(300);
  gui::bildschirmfoto("links-sichern");
  annehmen(dialog);
  fs::path datei = downloads / "stil.css";
  // Waits for the file manager's call rather than for the file itself, which could already exist
  // while it is still being written.
  ASSERT_TRUE(gui::warteBis([&] { return !gezeigt.empty(); }));
  EXPECT_EQ(lesen(datei), lesen(fs::path(PH_BUILD_ROOT) / "share/phasenhof/web/stil.css"));
  EXPECT_EQ(gezeigt, std::vector<std::string>{"file://" + datei.string()});
  EXPECT_STREQ(webkit_web_view_get_uri(web), "phasenhof://app/");
}

TEST_F(LinksTest, OtherDownloadsReplaceTheTargetOnlyWhenComplete) {
  std::ofstream(downloads / "notiz.txt") << "alt";
  klicken("<a href='data:text/plain,neu' download='notiz.txt'>notiz</a>");
  GtkFileChooser* dialog = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (dialog = sichernDialog()) != nullptr; }));
  EXPECT_EQ(name(dialog), "notiz.txt");
  annehmen(dialog);
  // Replacing an existing file asks once more, GTK's own question (reached without a C++ object for it);
  // yes, once it is on screen.
  std::function<GtkWidget*(GtkWidget*)> ersetzen = [&](GtkWidget* w) -> GtkWidget* {
    // Searches the widget tree depth first and returns the first button with this label. The
    // underscore marks the mnemonic and is part of the raw label; a translated GTK would show
    // another text, so the search relies on English messages.
    const char* text = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
    if (text && std::string(text) == "_Replace") return w;
    for (GtkWidget* k = gtk_widget_get_first_child(w); k; k = gtk_widget_get_next_sibling(k)) {
      if (GtkWidget* b = ersetzen(k)) return b;
    }
    return nullptr;
  };
  GtkWidget* ja = nullptr;
  ASSERT_TRUE(gui::warteBis([&] {
    for (GtkWindow* w : gui::gtkFenster()) {
      if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_mapped(GTK_WIDGET(w)) && (ja = ersetzen(GTK_WIDGET(w)))) return true;
    }
    return false;
  }));
  g_signal_emit_by_name(ja, "clicked");
  ASSERT_TRUE(gui::warteBis([&] { return !gezeigt.empty(); }));
  EXPECT_EQ(lesen(downloads / "notiz.txt"), "neu");
  // Counts the folder's entries: the replaced file must be the only one, with no partial or
  // temporary file left beside it.
  size_t anzahl = std::distance(fs::directory_iterator(downloads), fs::directory_iterator());
  EXPECT_EQ(anzahl, 1u);
}

TEST_F(LinksTest, LabPrintFileOffersTheSlicer) {
  klicken("<a href='/zuzazid/werkbank/labor/druck/kappe'>kappe</a>");
  GtkFileChooser* dialog = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (dialog = sichernDialog()) != nullptr; }));
  EXPECT_EQ(name(dialog), "kappe.stl");
  annehmen(dialog);
  Gtk::MessageDialog* gesichert = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (gesichert = alarm("Druckdatei gesichert")) != nullptr; }));
  EXPECT_EQ(gesichert->property_secondary_text().get_value(), "kappe.stl liegt jetzt in Downloads.");
  EXPECT_EQ(lesen(downloads / "kappe.stl"), "solid kappe\nendsolid kappe\n");
  EXPECT_NE(gui::knopf(*gesichert, "In Schneider öffnen"), nullptr);
  EXPECT_NE(gui::knopf(*gesichert, "Im Dateimanager zeigen"), nullptr);
  EXPECT_NE(gui::knopf(*gesichert, "Fertig"), nullptr);
  gui::pumpen(300);
  gui::bildschirmfoto("links-druckdatei");
  gui::klicken(gui::knopf(*gesichert, "In Schneider öffnen"));
  ASSERT_TRUE(gui::warteBis([&] { return geoeffnet().find("kappe.stl") != std::string::npos; }));
  EXPECT_EQ(geoeffnet(), (downloads / "kappe.stl").string() + "\n");
}

struct OhneSlicer : LinksTest {
  void SetUp() override {
    mitSlicer = false;
    LinksTest::SetUp();
  }
};

TEST_F(OhneSlicer, PrintFileWithoutASlicerAndAMissingFile) {
  klicken("<a href='/zuzazid/werkbank/labor/druck/kappe'>kappe</a>");
  GtkFileChooser* dialog = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (dialog = sichernDialog()) != nullptr; }));
  annehmen(dialog);
  Gtk::MessageDialog* gesichert = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (gesichert = alarm("Druckdatei gesichert")) != nullptr; }));
  // No text in the alert may contain the word, which covers a button for a slicer under whatever
  // name.
  EXPECT_EQ(gui::texte(*gesichert).find("öffnen"), std::string::npos);
  gui::klicken(gui::knopf(*gesichert, "Im Dateimanager zeigen"));
  ASSERT_TRUE(gui::warteBis([&] { return !gezeigt.empty(); }));
  EXPECT_EQ(gezeigt, std::vector<std::string>{"file://" + (downloads / "kappe.stl").string()});

  // A download that fails must lead to an alert and not to a save dialog, so nobody picks a place
  // for a file that does not exist.
  klicken("<a href='/fehlt.txt' download>fehlt</a>");
  Gtk::MessageDialog* fehler = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (fehler = alarm("Die Datei ließ sich nicht sichern.")) != nullptr; }));
  EXPECT_EQ(fehler->property_secondary_text().get_value(), "Die App fand die Datei nicht.");
  EXPECT_EQ(sichernDialog(), nullptr);
}

// A machine without a file manager (none on the session bus, no program for folders): "Im Dateimanager
// zeigen" says so in an alert, with where the file lies.
struct OhneDateimanager : LinksTest {
  void SetUp() override {
    mitSlicer = false;
    mitDateimanager = false;
    LinksTest::SetUp();
  }
};

TEST_F(OhneDateimanager, ShowingTheFileSaysWhereItLies) {
  // The fixture cannot hide a folder program installed on the machine, and with one the expected
  // alert would not come. The name is copied before the reference to the program is released.
  if (GAppInfo* ordnerProgramm = g_app_info_get_default_for_type("inode/directory", FALSE)) {
    const std::string name = g_app_info_get_name(ordnerProgramm);
    g_object_unref(ordnerProgramm);
    GTEST_SKIP() << "this machine opens folders with " << name;
  }
  klicken("<a href='/zuzazid/werkbank/labor/druck/kappe'>kappe</a>");
  GtkFileChooser* dialog = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (dialog = sichernDialog()) != nullptr; }));
  annehmen(dialog);
  Gtk::MessageDialog* gesichert = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (gesichert = alarm("Druckdatei gesichert")) != nullptr; }));
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*gesichert, "Im Dateimanager zeigen")));
  Gtk::MessageDialog* fehlt = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (fehlt = alarm("Der Dateimanager ließ sich nicht öffnen.")) != nullptr; }));
  EXPECT_EQ(fehlt->property_secondary_text().get_value().raw(), "„kappe.stl“ liegt in " + downloads.string() + ".");
  // The second alert belongs to the main window, not to the first alert whose button led to it.
  EXPECT_EQ(fehlt->get_transient_for(), steuerung->fenster());
  gui::pumpen(300);
  gui::bildschirmfoto("links-kein-dateimanager");
  gui::klicken(gui::knopf(*fehlt, "OK"));
  EXPECT_TRUE(gui::warteBis([&] { return alarm("Der Dateimanager ließ sich nicht öffnen.") == nullptr; }));
}

}  // namespace
