// The benchmark window's result view in the real application on a virtual display, shown from a stored
// report: the replay's case picker, the share popover (file names, the clipboard's file list, the file
// manager asked over the session bus), the save panel, the environment chooser, and the exported HTML read
// in the real web view, whose figures must be the ones the result view shows; without a file manager the
// window says where the report lies; a save that fails is an alert.
#include <cstdlib>
#include <fstream>

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/expander.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/switch.h>
#include <glibmm/convert.h>

#include "plattform/dateien.h"
#include "plattform/eigener_temporaerordner.h"
#include "plattform/python_kandidaten.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/zeit.h"
#include "seiten_testhilfe.h"
#include "tempo_gui_testhilfe.h"
#include "tempo/fenster/rennen_ansehen.h"
#include "tempo/fenster/tempo_ansicht.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_texte.h"
#include "zugang_testhilfe.h"

namespace {

namespace fs = std::filesystem;

// Two competitors on three cases; the third case is too large for qsim's time limit.
TempoBericht gespeicherterBericht() {
  TempoBericht b;
  b.datum = *plattform::leseIsoSekunden("2026-11-02T15:30:00Z");
  b.umfang = TempoUmfang::kurz;
  b.mac = {{"modell", "Prüfkiste/3"}, {"chip", "Rechenwerk"}, {"speicherGB", "23"}};
  b.gegner = {{"aer", "Qiskit Aer", "0.15.1", "/usr/bin/python3", "exakt"},
              {"qsim", "qsim", "0.21.0", "/usr/bin/python3", "einfach"}};
  auto fall = [](std::string name, int64_t n, double exakt, double einfach, Zeit aer, Zeit qsim) {
    TempoFall f;
    f.fall = std::move(name);
    f.qubits = n;
    f.kernExakt = {exakt, exakt * 1.1};
    f.kernEinfach = {einfach, einfach * 0.9};
    f.gegner = {{"aer", aer}, {"qsim", qsim}};
    return f;
  };
  auto in = [](double s) { return Zeit{s, false, std::nullopt}; };
  // Stopped at the time limit: recorded as 300 s.
  const Zeit ueber{300.0, true, std::nullopt};
  b.faelle = {fall("GHZ, 12 Qubits", 12, 0.021, 0.012, in(0.31), in(0.055)),
              fall("Zufallsschaltung, 16 Qubits", 16, 0.25, 0.14, in(1.9), in(0.12)),
              fall("QFT, 20 Qubits", 20, 0.6, 0.35, in(4.7), ueber)};
  b.hinweise = {"Der Rechner lief während der Messung auf Akku."};
  b.dauer = 48;
  b.vollstaendig = true;
  return b;
}

// Stands in for the desktop's file manager on the session bus of the test and keeps what it was asked to show.
struct Dateimanager {
  static constexpr const char* kSchnittstelle = R"(<node><interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface></node>)";

  Dateimanager() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* knoten = g_dbus_node_info_new_for_xml(kSchnittstelle, nullptr);
    static const GDBusInterfaceVTable tabelle = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* argumente,
           GDBusMethodInvocation* aufruf, gpointer daten) {
          auto* selbst = static_cast<Dateimanager*>(daten);
          GVariantIter* uris = nullptr;
          const gchar* start = nullptr;
          g_variant_get(argumente, "(as&s)", &uris, &start);
          for (const gchar* uri; g_variant_iter_next(uris, "&s", &uri);) selbst->gezeigt.emplace_back(uri);
          g_variant_iter_free(uris);
          g_dbus_method_invocation_return_value(aufruf, nullptr);
        },
        nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", knoten->interfaces[0], &tabelle, this,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(knoten);
    name = g_bus_own_name_on_connection(bus, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                        [](GDBusConnection*, const gchar*, gpointer d) {
                                          static_cast<Dateimanager*>(d)->bereit = true;
                                        },
                                        nullptr, this, nullptr);
    g_object_unref(bus);
  }

  std::vector<std::string> gezeigt;
  bool bereit = false;
  guint name = 0;
};

struct TempoErgebnisTest : tempo_gui::Bank<gui::Seite> {
  void vorDemStart() override {
    // No competitor to find: the window's first search must not change the stored report.
    ASSERT_TRUE(plattform::testhilfe::umgebung("PYTHONPATH", std::nullopt));
    fs::create_directories(tempo_ablage::ordner());
    std::ofstream(tempo_ablage::ordner() / "letzter.json") << *tempo_json::text(gespeicherterBericht());
  }

  // The open dialog of this title; also one GTK made for itself (see gui::fenster).
  static GtkWindow* dialogNamens(const std::string& titel) {
    for (GtkWindow* f : gui::gtkFenster()) {
      const char* t = gtk_window_get_title(f);
      if (gtk_widget_get_mapped(GTK_WIDGET(f)) && t && titel == t) return f;
    }
    return nullptr;
  }

  // The button of this label in a dialog; wrapping a button (unlike a window) ties nothing to the test.
  static Gtk::Button* knopfIn(GtkWidget* wurzel, const std::string& label) {
    if (GTK_IS_BUTTON(wurzel)) {
      const char* l = gtk_button_get_label(GTK_BUTTON(wurzel));
      if (l && label == l) return Glib::wrap(GTK_BUTTON(wurzel));
    }
    for (GtkWidget* k = gtk_widget_get_first_child(wurzel); k; k = gtk_widget_get_next_sibling(k))
      if (Gtk::Button* b = knopfIn(k, label)) return b;
    return nullptr;
  }

  // Makes a chooser show `ordner`, as typing its path would, once it has read the folder it opened with
  // (as a person waits for the list): a folder changed while the chooser still reads one cancels that read,
  // which GTK reports in a dialog of its own over the chooser, and a chooser may go back to the folder it
  // was reading. Set until it stays, and done when the new folder is read too.
  static bool zeigeOrdner(GtkFileChooser* waehler, const fs::path& ordner) {
    return gui::warteBis([&] {
      if (liestOrdner(waehler)) return false;
      gui::pumpen(200);
      if (liestOrdner(waehler)) return false;
      if (ordnerVon(waehler) == ordner) return true;
      gtk_file_chooser_set_current_folder(waehler, Gio::File::create_for_path(ordner.string())->gobj(), nullptr);
      gui::pumpen(200);
      return false;
    });
  }

  // Whether the chooser is still reading its folder: it shows the busy pointer on its window meanwhile.
  static bool liestOrdner(GtkFileChooser* waehler) {
    GdkCursor* zeiger = gtk_widget_get_cursor(GTK_WIDGET(waehler));
    const char* name = zeiger ? gdk_cursor_get_name(zeiger) : nullptr;
    return name && std::string(name) == "progress";
  }

  // "Bericht sichern …" clicked in the result view `ergebnis`, the folder `ordner` chosen in the panel that
  // opens and "Hier sichern" clicked; false (with the step that failed) when a step could not be taken.
  static ::testing::AssertionResult berichtSichernIn(Gtk::Widget& ergebnis, const fs::path& ordner) {
    Gtk::Button* sichern = gui::knopf(ergebnis, "Bericht sichern …");
    if (!sichern || !gui::klickeAuf(*sichern)) return ::testing::AssertionFailure() << "kein „Bericht sichern …“";
    const std::string titel = "Wähle den Ordner für den Bericht (HTML zum Lesen, JSON zur Auswertung).";
    GtkWindow* panel = nullptr;
    if (!gui::warteBis([&] { return (panel = dialogNamens(titel)) != nullptr; }))
      return ::testing::AssertionFailure() << "keine Ordnerwahl";
    if (!zeigeOrdner(GTK_FILE_CHOOSER(panel), ordner))
      return ::testing::AssertionFailure() << "die Ordnerwahl zeigt " << ordnerVon(GTK_FILE_CHOOSER(panel));
    gui::pumpen(500);
    Gtk::Button* hier = knopfIn(GTK_WIDGET(panel), "Hier sichern");
    if (!hier || !gui::klickeAuf(*hier)) return ::testing::AssertionFailure() << "kein „Hier sichern“";
    return ::testing::AssertionSuccess();
  }

  // The folder a chooser shows.
  static fs::path ordnerVon(GtkFileChooser* waehler) {
    GFile* ordner = gtk_file_chooser_get_current_folder(waehler);
    char* p = ordner ? g_file_get_path(ordner) : nullptr;
    fs::path pfad = p ? p : "";
    g_free(p);
    if (ordner) g_object_unref(ordner);
    return pfad;
  }

};

Gtk::Button* knopfMitText(Gtk::Widget& wurzel, const std::string& text) {
  return dynamic_cast<Gtk::Button*>(gui::finde(wurzel, [&](Gtk::Widget& w) {
    auto* b = dynamic_cast<Gtk::Button*>(&w);
    return b && (b->get_label().raw() == text || (b->get_label().empty() && gui::texte(w) == text + "\n"));
  }));
}

TEST_F(TempoErgebnisTest, StoredReportReplaysSharesSavesAndExportsTheFiguresItShows) {
  Dateimanager dateimanager;
  ASSERT_TRUE(gui::warteBis([&] { return dateimanager.bereit; }));
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_NE(ansicht, nullptr);
  TempoErgebnis* ergebnis = ansicht->ergebnis();
  ASSERT_NE(ergebnis, nullptr);
  const std::string texte = gui::texte(*ergebnis);
  EXPECT_NE(texte.find("Unser Kern ist bis zu "), std::string::npos) << texte;
  EXPECT_NE(texte.find("-mal so schnell wie qsim."), std::string::npos) << texte;
  EXPECT_NE(texte.find("Bei 1 Schaltungen brauchte er über 5 Minuten."), std::string::npos) << texte;
  EXPECT_NE(texte.find("Der Rechner lief während der Messung auf Akku."), std::string::npos) << texte;
  gui::bildschirmfoto("tempo-gespeichert");

  // The replay: it plays the last case first; the picker chooses another, which plays at once, and the
  // button offers "Noch einmal" when the lanes have finished.
  auto* rennen = dynamic_cast<RennenAnsehen*>(gui::finde(*ergebnis, [](Gtk::Widget& x) {
    return dynamic_cast<RennenAnsehen*>(&x) != nullptr;
  }));
  ASSERT_NE(rennen, nullptr);
  EXPECT_EQ(rennen->fall(), "QFT, 20 Qubits");
  auto* auswahl = dynamic_cast<Gtk::DropDown*>(gui::finde(*rennen, [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::DropDown*>(&x) != nullptr;
  }));
  ASSERT_NE(auswahl, nullptr);
  auswahl->set_selected(0);
  ASSERT_TRUE(gui::warteBis([&] { return rennen->fall() == "GHZ, 12 Qubits"; }));
  // The slowest lane of the first case takes 0.31 s: shown in real time, then the button says it again.
  EXPECT_NE(gui::texte(*rennen).find("Echtzeit"), std::string::npos) << gui::texte(*rennen);
  ASSERT_TRUE(gui::warteBis([&] { return knopfMitText(*rennen, "Noch einmal") != nullptr; }))
      << gui::texte(*rennen);

  // The share popover: both files by name, the file manager shows the first, the clipboard holds both.
  const auto dateien = Tempo::shared().berichtDateien();
  ASSERT_TRUE(dateien);
  ASSERT_EQ(dateien->size(), 2u);
  EXPECT_EQ((*dateien)[0].filename(), "Phasenhof-Tempo-2026-11-02-Prüfkiste-3.html");
  EXPECT_EQ((*dateien)[1].filename(), "Phasenhof-Tempo-2026-11-02-Prüfkiste-3.json");
  auto* teilen = dynamic_cast<Gtk::MenuButton*>(gui::finde(*ergebnis, [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::MenuButton*>(&x) != nullptr;
  }));
  ASSERT_NE(teilen, nullptr);
  auto popoverOffen = [&] { return teilen->get_popover() && teilen->get_popover()->get_mapped(); };
  ASSERT_TRUE(gui::klickeAuf(*teilen));
  ASSERT_TRUE(gui::warteBis(popoverOffen));
  gui::pumpen(300);
  Gtk::Popover& popover = *teilen->get_popover();
  const std::string geteilt = gui::texte(popover);
  for (const fs::path& d : *dateien) EXPECT_NE(geteilt.find(d.filename().string()), std::string::npos) << geteilt;
  Gtk::Button* zeigen = gui::knopf(popover, "Im Ordner zeigen");
  ASSERT_NE(zeigen, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*zeigen));
  ASSERT_TRUE(gui::warteBis([&] { return !dateimanager.gezeigt.empty(); }));
  EXPECT_EQ(dateimanager.gezeigt, std::vector<std::string>{Glib::filename_to_uri((*dateien)[0].string()).raw()});
  ASSERT_TRUE(gui::warteBis([&] { return !popoverOffen(); }));

  ASSERT_TRUE(gui::klickeAuf(*teilen));
  ASSERT_TRUE(gui::warteBis(popoverOffen));
  gui::pumpen(300);
  Gtk::Button* kopieren = gui::knopf(*teilen->get_popover(), "Dateien kopieren");
  ASSERT_NE(kopieren, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*kopieren));
  struct Ablage {
    bool fertig = false;
    std::vector<std::string> pfade;
  } ablage;
  ASSERT_TRUE(gui::warteBis([&] { return !popoverOffen(); }));
  gdk_clipboard_read_value_async(
      w->get_clipboard()->gobj(), GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* quelle, GAsyncResult* res, gpointer daten) {
        auto* a = static_cast<Ablage*>(daten);
        if (const GValue* wert = gdk_clipboard_read_value_finish(GDK_CLIPBOARD(quelle), res, nullptr)) {
          GSList* liste = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(wert)));
          for (GSList* l = liste; l; l = l->next) {
            gchar* p = g_file_get_path(G_FILE(l->data));
            a->pfade.emplace_back(p ? p : "");
            g_free(p);
          }
          g_slist_free(liste);
        }
        a->fertig = true;
      },
      &ablage);
  ASSERT_TRUE(gui::warteBis([&] { return ablage.fertig; }));
  EXPECT_EQ(ablage.pfade, (std::vector<std::string>{(*dateien)[0].string(), (*dateien)[1].string()}));

  // The save panel: a folder chooser with the message as its title and "Hier sichern"; both files land in
  // the folder chosen (an older copy there is replaced) and the file manager shows them.
  const fs::path ziel = heim / "Berichte";
  fs::create_directories(ziel);
  std::ofstream(ziel / (*dateien)[1].filename()) << "alt";
  ASSERT_TRUE(berichtSichernIn(*ergebnis, ziel));
  ASSERT_TRUE(gui::warteBis([&] { return fs::exists(ziel / (*dateien)[0].filename()); }));
  for (const fs::path& d : *dateien)
    EXPECT_EQ(plattform::liesDatei(ziel / d.filename(), 1 << 22), plattform::liesDatei(d, 1 << 22)) << d;
  ASSERT_TRUE(gui::warteBis([&] { return dateimanager.gezeigt.size() == 2; }));
  EXPECT_EQ(dateimanager.gezeigt[1], Glib::filename_to_uri((ziel / (*dateien)[0].filename()).string()).raw());

  // The exported page in the browser engine: every tile's figures and every case line the result view shows.
  std::vector<std::string> zahlen;
  for (const Kachel& k : tempo_bericht::kacheln(*Tempo::shared().bericht())) {
    const auto zeilen = tempo_texte::kachelZeilen(k);
    zahlen.insert(zahlen.end(), zeilen.begin(), zeilen.end());
  }
  for (const TempoFall& f : Tempo::shared().bericht()->faelle)
    zahlen.push_back(tempo_texte::fallZeile(f, Tempo::shared().bericht()->gegner));
  ASSERT_EQ(zahlen.size(), 2u * 3 + 3);
  // The case lines are folded into "Alle Schaltungen" until a person opens it.
  auto* alle = dynamic_cast<Gtk::Expander*>(gui::finde(*ergebnis, [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::Expander*>(&x) != nullptr;
  }));
  ASSERT_NE(alle, nullptr);
  EXPECT_FALSE(alle->get_expanded());
  double x = 0, y = 0;
  ASSERT_TRUE(alle->translate_coordinates(*ansicht->get_child(), 0, 0, x, y));
  ansicht->get_vadjustment()->set_value(y - 100);
  gui::pumpen(500);
  ASSERT_TRUE(gui::klickeAuf(*alle));
  ASSERT_TRUE(gui::warteBis([&] { return alle->get_expanded(); }));
  gui::pumpen(300);
  const std::string gezeigt = gui::texte(*ergebnis);
  for (const std::string& z : zahlen) EXPECT_NE(gezeigt.find(z), std::string::npos) << "window lacks: " << z;
  ASSERT_TRUE(oeffne(Glib::filename_to_uri((ziel / (*dateien)[0].filename()).string()).raw()));
  const nlohmann::json seite = wert("return document.body.innerText;");
  ASSERT_TRUE(seite.is_string());
  std::string html = seite.get<std::string>();
  // The page breaks a case's name and its line apart; within a line the texts are the same.
  for (const std::string& z : zahlen) EXPECT_NE(html.find(z), std::string::npos) << "page lacks: " << z << "\n" << html;
  EXPECT_FALSE(schnappschuss("tempo-bericht-html").empty());

  // "Umgebung wählen …": the chooser named by its message; cancelled, nothing changes; a folder without
  // bin/python says so, naming it.
  Gtk::Button* umgebung = gui::knopf(*w, "Umgebung wählen …");
  ASSERT_NE(umgebung, nullptr);
  const std::string waehlerTitel = "Wähle eine Python-Umgebung (Ordner) oder das Programm „python“ darin.";
  ASSERT_TRUE(gui::klickeAuf(*umgebung));
  GtkWindow* waehler = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (waehler = dialogNamens(waehlerTitel)) != nullptr; }));
  fs::create_directories(heim / "leer");
  ASSERT_TRUE(zeigeOrdner(GTK_FILE_CHOOSER(waehler), heim / "leer")) << ordnerVon(GTK_FILE_CHOOSER(waehler));
  gui::pumpen(500);
  Gtk::Button* nehmen = knopfIn(GTK_WIDGET(waehler), "Ordner nehmen");
  ASSERT_NE(nehmen, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*nehmen));
  ASSERT_TRUE(gui::warteBis([&] { return dialogNamens(waehlerTitel) == nullptr; }));
  ASSERT_TRUE(gui::warteBis([&] {
    return gui::texte(*w).find("In diesem Ordner liegt kein „bin/python“: " + (heim / "leer").string()) != std::string::npos;
  })) << gui::texte(*w);

  // The folder of an environment, shown, with its first row ("bin") selected as the list selects it by
  // itself: "Ordner nehmen" takes the environment, and the search asks its interpreter.
  if (!fs::exists("/usr/bin/python3")) return;
  const fs::path venv = heim / "umgebung";
  ASSERT_EQ(std::system(("/usr/bin/python3 -m venv --without-pip " + venv.string()).c_str()), 0);
  ASSERT_TRUE(gui::klickeAuf(*gui::knopf(*w, "Umgebung wählen …")));
  ASSERT_TRUE(gui::warteBis([&] { return (waehler = dialogNamens(waehlerTitel)) != nullptr; }));
  ASSERT_TRUE(zeigeOrdner(GTK_FILE_CHOOSER(waehler), venv)) << ordnerVon(GTK_FILE_CHOOSER(waehler));
  const Glib::RefPtr<Gio::File> bin = Gio::File::create_for_path((venv / "bin").string());
  ASSERT_TRUE(gui::warteBis([&] {
    GFile* markiert = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(waehler));
    const bool dort = markiert && g_file_equal(markiert, bin->gobj());
    if (markiert) g_object_unref(markiert);
    if (!dort) gtk_file_chooser_set_file(GTK_FILE_CHOOSER(waehler), bin->gobj(), nullptr);
    return dort && ordnerVon(GTK_FILE_CHOOSER(waehler)) == venv;
  }));
  gui::pumpen(500);
  gui::bildschirmfoto("tempo-umgebung-waehlen");
  nehmen = knopfIn(GTK_WIDGET(waehler), "Ordner nehmen");
  ASSERT_NE(nehmen, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*nehmen));
  ASSERT_TRUE(gui::warteBis([&] { return dialogNamens(waehlerTitel) == nullptr; }));
  ASSERT_TRUE(gui::warteBis([&] {
    const std::vector<std::string> eigene = plattform::eigenePythons();
    return !Tempo::shared().suchtPython() && !eigene.empty();
  })) << gui::texte(*w);
  EXPECT_EQ(plattform::eigenePythons(), std::vector<std::string>{(venv / "bin" / "python3").string()});
  gui::pumpen(300);
  EXPECT_EQ(gui::texte(*w).find("kein „bin/python“"), std::string::npos) << gui::texte(*w);
}

// A report kept from a machine without DMI, from before the processor named its model.
TempoBericht ohneDmi() {
  TempoBericht b = gespeicherterBericht();
  b.mac = {{"modell", ""}, {"chip", "AMD EPYC"}, {"speicherGB", "23"}, {"gpuKerne", ""},
           {"prozessorKerne", "8"}, {"macOS", "Debian GNU/Linux 12 (bookworm)"}, {"kern", "0.9.0"}};
  return b;
}

// The same with hand-edited case names: one of 160 characters, one of 3 MB, the last shown first.
TempoBericht langeNamen() {
  TempoBericht b = ohneDmi();
  b.faelle[1].fall = std::string(160, 'W');
  b.faelle[2].fall = std::string(3 << 20, 'M');
  return b;
}

template <TempoBericht (*kBericht)()>
struct Gespeichert : TempoErgebnisTest {
  void vorDemStart() override {
    ASSERT_TRUE(plattform::testhilfe::umgebung("PYTHONPATH", std::nullopt));
    fs::create_directories(tempo_ablage::ordner());
    std::ofstream(tempo_ablage::ordner() / "letzter.json") << *tempo_json::text(kBericht());
  }
};
using OhneDmi = Gespeichert<ohneDmi>;
using LangeNamen = Gespeichert<langeNamen>;

// Nothing of the machine that is not known shows up: the files are named after "Mac", the mail leaves the
// model out, the page has no row without a value.
TEST_F(OhneDmi, WhatIsNotKnownIsLeftOut) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(TempoFenster::ansicht()->ergebnis(), nullptr);
  const auto dateien = Tempo::shared().berichtDateien();
  ASSERT_TRUE(dateien);
  EXPECT_EQ((*dateien)[0].filename(), "Phasenhof-Tempo-2026-11-02-Mac.html");
  EXPECT_EQ(tempo_texte::mailText(*Tempo::shared().bericht()).find("(Kurz, )"), std::string::npos);
  ASSERT_TRUE(oeffne(Glib::filename_to_uri((*dateien)[0].string()).raw()));
  const nlohmann::json zeilen = wert("return [...document.querySelectorAll('dt')].map((t) => t.textContent);");
  EXPECT_EQ(zeilen, nlohmann::json({"Chip", "Speicher", "Prozessor", "Betriebssystem", "Rechenkern"}));
  const nlohmann::json leer = wert("return [...document.querySelectorAll('dd')].filter((d) => "
                                   "!/[0-9A-Za-z]/.test(d.textContent.replace(/ Kerne| GB/, ''))).length;");
  EXPECT_EQ(leer, 0);
  EXPECT_FALSE(schnappschuss("tempo-bericht-ohne-dmi").empty());
}

// Long case names keep the window at its width: the replay's picker and the case list show them cut with
// "…", the whole name (within its own bound) in a tooltip.
TEST_F(LangeNamen, AreCutWithATooltipAndKeepTheWindowsWidth) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_NE(ansicht, nullptr);
  TempoErgebnis* ergebnis = ansicht->ergebnis();
  ASSERT_NE(ergebnis, nullptr);
  auto* alle = dynamic_cast<Gtk::Expander*>(gui::finde(*ergebnis, [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::Expander*>(&x) != nullptr;
  }));
  ASSERT_NE(alle, nullptr);
  alle->set_expanded(true);
  gui::pumpen(500);
  // The window keeps its size; the view asks for no more than fits in it.
  EXPECT_EQ(w->get_width(), 980);
  int minimal = 0, natuerlich = 0, x = 0, y = 0;
  ansicht->measure(Gtk::Orientation::HORIZONTAL, -1, minimal, natuerlich, x, y);
  EXPECT_LE(minimal, 980);
  EXPECT_LE(ergebnis->get_width(), 980);

  // Every label of the result view is short; the cut names carry the whole ones as tooltips.
  const std::string w48 = std::string(48, 'W') + "…", m48 = std::string(48, 'M') + "…";
  std::vector<Gtk::Label*> namen;
  std::function<void(Gtk::Widget&)> gehe = [&](Gtk::Widget& x) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&x)) {
      EXPECT_LT(l->get_text().bytes(), 2000u) << l->get_text().raw().substr(0, 80);
      if (l->get_text().raw() == w48 || l->get_text().raw() == m48) namen.push_back(l);
    }
    for (Gtk::Widget* k = x.get_first_child(); k; k = k->get_next_sibling()) gehe(*k);
  };
  gehe(*ergebnis);
  // The picker shows the last case (its list both), the case list both.
  ASSERT_GE(namen.size(), 3u);
  for (Gtk::Label* l : namen) {
    const std::string hilfe = l->get_tooltip_text();
    if (l->get_text().raw() == w48) EXPECT_EQ(hilfe, std::string(160, 'W'));
    else EXPECT_EQ(hilfe, std::string(500, 'M') + "…");
  }
  auto* rennen = dynamic_cast<RennenAnsehen*>(gui::finde(*ergebnis, [](Gtk::Widget& x) {
    return dynamic_cast<RennenAnsehen*>(&x) != nullptr;
  }));
  ASSERT_NE(rennen, nullptr);
  EXPECT_EQ(rennen->fall(), std::string(3 << 20, 'M'));
  gui::pumpen(300);
  EXPECT_EQ(w->get_width(), 980);
  gui::bildschirmfoto("tempo-lange-namen");
}

// A machine without a file manager (none on the session bus, no program for folders): "Im Ordner zeigen"
// of the share popover says so in the window, with where the report lies.
TEST_F(TempoErgebnisTest, WithoutAFileManagerTheWindowSaysWhereTheReportLies) {
  if (GAppInfo* ordnerProgramm = g_app_info_get_default_for_type("inode/directory", FALSE)) {
    const std::string name = g_app_info_get_name(ordnerProgramm);
    g_object_unref(ordnerProgramm);
    GTEST_SKIP() << "this machine opens folders with " << name;
  }
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  TempoAnsicht* ansicht = TempoFenster::ansicht();
  ASSERT_NE(ansicht, nullptr);
  ASSERT_NE(ansicht->ergebnis(), nullptr);
  const auto dateien = Tempo::shared().berichtDateien();
  ASSERT_TRUE(dateien);
  auto* teilen = dynamic_cast<Gtk::MenuButton*>(gui::finde(*ansicht->ergebnis(), [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::MenuButton*>(&x) != nullptr;
  }));
  ASSERT_NE(teilen, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*teilen));
  ASSERT_TRUE(gui::warteBis([&] { return teilen->get_popover() && teilen->get_popover()->get_mapped(); }));
  Gtk::Button* zeigen = gui::knopf(*teilen->get_popover(), "Im Ordner zeigen");
  ASSERT_NE(zeigen, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*zeigen));
  const std::string erwartet = "Der Dateimanager ließ sich nicht öffnen.\n„" + (*dateien)[0].filename().string() +
                               "“ liegt in " + (*dateien)[0].parent_path().string() + ".";
  ASSERT_TRUE(gui::warteBis([&] { return Tempo::shared().meldung() == erwartet; })) << Tempo::shared().meldung().value_or("");
  EXPECT_TRUE(gui::warteBis([&] { return gui::texte(*ansicht).find(erwartet) != std::string::npos; }));
  gui::pumpen(300);
  gui::bildschirmfoto("tempo-kein-dateimanager");
}

// A machine without a mail program (none on the search path the application started with; the test's own
// clicks still find xdotool there): "An die Phasenhof-Gruppe schicken" says so in the window.
struct OhneMailProgramm : TempoErgebnisTest {
  void vorDemStart() override {
    TempoErgebnisTest::vorDemStart();
    fs::create_directories(heim / "ohne");
    fs::create_symlink("/usr/bin/xdotool", heim / "ohne" / "xdotool");
    ASSERT_TRUE(plattform::testhilfe::umgebung("PATH", (heim / "ohne").string()));
  }
};

TEST_F(OhneMailProgramm, TheWindowSaysSo) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(TempoFenster::ansicht()->ergebnis(), nullptr);
  Gtk::Button* mail = knopfMitText(*w, "An die Phasenhof-Gruppe schicken");
  ASSERT_NE(mail, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*mail));
  EXPECT_TRUE(gui::warteBis(
      [&] { return gui::texte(*w).find("kein Mail-Programm eingerichtet") != std::string::npos; }))
      << gui::texte(*w);
}

// "Teilen" where the report's files cannot be written (a file lies where their folder goes): the popover
// says why and the way out instead of opening empty.
TEST_F(TempoErgebnisTest, ASharePopoverWhoseFilesCannotBeWrittenSaysWhy) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  TempoErgebnis* ergebnis = TempoFenster::ansicht()->ergebnis();
  ASSERT_NE(ergebnis, nullptr);
  const fs::path eigener = plattform::eigenerTemporaerOrdner().pfad;
  ASSERT_FALSE(eigener.empty());
  const std::optional<fs::path> ordner = eigener / "PhasenhofTempo";
  std::error_code egal;
  fs::remove_all(*ordner, egal);
  std::ofstream(*ordner) << "kein Ordner";
  auto* teilen = dynamic_cast<Gtk::MenuButton*>(gui::finde(*ergebnis, [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::MenuButton*>(&x) != nullptr;
  }));
  ASSERT_NE(teilen, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*teilen));
  ASSERT_TRUE(gui::warteBis([&] { return teilen->get_popover() && teilen->get_popover()->get_mapped(); }));
  gui::pumpen(300);
  const std::string geteilt = gui::texte(*teilen->get_popover());
  EXPECT_NE(geteilt.find("Der Bericht ließ sich nicht schreiben"), std::string::npos) << geteilt;
  EXPECT_NE(geteilt.find(ordner->string()), std::string::npos) << geteilt;
  EXPECT_EQ(gui::knopf(*teilen->get_popover(), "Im Ordner zeigen"), nullptr);
  gui::bildschirmfoto("tempo-teilen-nicht-geschrieben");
  fs::remove(*ordner, egal);
}

// "Bericht sichern …" onto a full stick that holds the day's earlier report (a small tmpfs; where none can be
// mounted, a folder lies in the page's place): an alert over the window names the page by its full path and
// why, the earlier files stay byte for byte, and no file manager is asked to show anything.
TEST_F(TempoErgebnisTest, ASaveThatFailsIsAnAlertAndTheEarlierReportStays) {
  Dateimanager dateimanager;
  ASSERT_TRUE(gui::warteBis([&] { return dateimanager.bereit; }));
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  TempoErgebnis* ergebnis = TempoFenster::ansicht()->ergebnis();
  ASSERT_NE(ergebnis, nullptr);

  const fs::path stick = heim / "stick";
  const fs::path html = stick / "Phasenhof-Tempo-2026-11-02-Prüfkiste-3.html";
  const fs::path json = stick / "Phasenhof-Tempo-2026-11-02-Prüfkiste-3.json";
  const std::string frueherHtml = "<p>der Bericht vom Morgen</p>", frueherJson = "{\"vom\": \"Morgen\"}";
  fs::create_directories(stick);
  plattform::testhilfe::KleinesDateisystem platte(stick, "300k");
  std::string grund = "Datenträger voll";
  std::ofstream(json, std::ios::binary) << frueherJson;
  if (platte.bereit()) {
    std::ofstream(html, std::ios::binary) << frueherHtml;
    std::ofstream fueller(stick / "fueller", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 200 && fueller; ++i) fueller << block << std::flush;
  } else {
    fs::create_directories(html / "drin");
    grund = "an dieser Stelle liegt ein Ordner";
  }

  ASSERT_TRUE(berichtSichernIn(*ergebnis, stick));

  Gtk::MessageDialog* alarm = gui::warteAufDialog("Der Bericht ließ sich nicht sichern.");
  ASSERT_NE(alarm, nullptr) << gui::texte(*w);
  EXPECT_EQ(alarm->property_secondary_text().get_value().raw(),
            "„" + html.string() + "“ ließ sich nicht schreiben (" + grund + ").");
  EXPECT_EQ(alarm->get_transient_for(), w);
  gui::pumpen(300);
  gui::bildschirmfoto("tempo-bericht-nicht-gesichert");
  if (platte.bereit()) {
    EXPECT_EQ(plattform::liesDatei(html, 1 << 20), frueherHtml);
  }
  EXPECT_EQ(plattform::liesDatei(json, 1 << 20), frueherJson);
  EXPECT_EQ(plattform::eintraege(stick).size(), platte.bereit() ? 3u : 2u);
  EXPECT_FALSE(Tempo::shared().meldung()) << *Tempo::shared().meldung();
  gui::klicken(gui::knopf(*alarm, "OK"));
  ASSERT_TRUE(gui::warteBis([] { return gui::dialog("Der Bericht ließ sich nicht sichern.") == nullptr; }));
  gui::pumpen(500);
  EXPECT_TRUE(dateimanager.gezeigt.empty()) << dateimanager.gezeigt[0];
  EXPECT_EQ(gui::texte(*w).find("liegt in"), std::string::npos) << gui::texte(*w);
}

// Stand-in simulators found and a stored report shown: every control of the benchmark window (the start
// button, the competitors' switches, the replay's picker and button, the result's buttons) and of its share
// popover has a name for screen readers.
struct MitGegnern : TempoErgebnisTest {
  void vorDemStart() override {
    TempoErgebnisTest::vorDemStart();
    ASSERT_TRUE(plattform::testhilfe::umgebung("PYTHONPATH", (fs::path(PH_TESTDATA) / "tempo" / "gegner").string()));
  }
};

TEST_F(MitGegnern, EveryControlHasANameForScreenReaders) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(Tempo::shared().gefunden().size(), 5u);
  ASSERT_NE(TempoFenster::ansicht()->ergebnis(), nullptr);
  gui::pumpen(500);
  auto pruefen = [](const std::string& bild) {
    gui::bildschirmfoto(bild);
    std::vector<zugang::Steuerelement> tempo;
    for (const zugang::Steuerelement& s : zugang::steuerelemente())
      if (s.fenster == "Phasenhof Tempo-Messung") tempo.push_back(s);
    EXPECT_GE(tempo.size(), 10u);
    EXPECT_EQ(zugang::ohneNamen(tempo), "");
    return tempo;
  };
  const auto elemente = pruefen("tempo-vorlesen");
  std::set<std::string> namen;
  for (const zugang::Steuerelement& s : elemente) namen.insert(s.rolle + ": " + s.name);
  for (const char* n : {"button: Messung starten", "button: Teilen", "button: An die Phasenhof-Gruppe schicken",
                        "button: Noch einmal", "combo box: Schaltung", "switch: Qiskit Aer 0.99.1+ersatz",
                        "button: Alle Schaltungen"})
    EXPECT_TRUE(namen.count(n)) << n;

  // The share popover's buttons as well.
  auto* teilen = dynamic_cast<Gtk::MenuButton*>(gui::finde(*TempoFenster::ansicht(), [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::MenuButton*>(&x) != nullptr;
  }));
  ASSERT_NE(teilen, nullptr);
  ASSERT_TRUE(gui::klickeAuf(*teilen));
  ASSERT_TRUE(gui::warteBis([&] { return teilen->get_popover() && teilen->get_popover()->get_mapped(); }));
  gui::pumpen(300);
  pruefen("tempo-vorlesen-teilen");
}

}  // namespace
