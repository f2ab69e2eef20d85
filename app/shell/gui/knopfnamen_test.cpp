// Every window of the application and every control in it has a name of its own for screen readers, read
// over the accessibility bus as a screen reader reads it (zugang_testhilfe.h): none without one, none that
// says its text twice. The main window with the Pro window, the Pro window's open dialog, the question
// before stored data is deleted, the About box, the privacy notice with its reader, the setup's chooser with
// its file chooser and its alerts, and the save dialog of a download. The benchmark window's own case is in
// tempo/fenster/gui.
#include <gtest/gtest.h>
#include <gtkmm/dropdown.h>

#include "dienste/einrichten.h"
#include "gui_testhilfe.h"
#include "shell/datenschutz.h"
#include "shell/einrichten_alarme.h"
#include "shell/profi_fenster.h"
#include "zugang_testhilfe.h"

namespace {

struct KnopfNamen : gui::Hauptfenster {
  // The controls of every window now open, each with a name; the list of those without one otherwise.
  ::testing::AssertionResult alleBenannt(const std::string& bild) {
    gui::pumpen(300);
    gui::bildschirmfoto(bild);
    const std::vector<zugang::Steuerelement> elemente = zugang::steuerelemente();
    if (elemente.empty()) return ::testing::AssertionFailure() << "nothing on the accessibility bus";
    const std::string ohne = zugang::ohneNamen(elemente);
    if (!ohne.empty()) return ::testing::AssertionFailure() << "without a name:" << ohne;
    return ::testing::AssertionSuccess();
  }

  // Whether a control (or window) of this role and name is on the bus, so that the walk reached it.
  static ::testing::AssertionResult da(const std::string& rolle, const std::string& name) {
    std::string alle;
    for (const zugang::Steuerelement& s : zugang::steuerelemente()) {
      if (s.rolle == rolle && s.name == name) return ::testing::AssertionSuccess();
      alle += "\n  " + s.rolle + " '" + s.name + "' in " + s.ort;
    }
    return ::testing::AssertionFailure() << "no " << rolle << " '" << name << "' among:" << alle;
  }

  // A mapped window GTK made for itself (a file chooser behind a native one), by its type.
  static GtkWindow* dateiwahl() {
    for (GtkWindow* w : gui::gtkFenster())
      if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_mapped(GTK_WIDGET(w))) return w;
    return nullptr;
  }
};

TEST_F(KnopfNamen, MainWindowAndProWindow) {
  app->activate_action("profiOeffnen");
  ASSERT_TRUE(gui::warteBis([] { return ProfiFenster::fenster() && ProfiFenster::fenster()->get_mapped(); }));
  EXPECT_TRUE(alleBenannt("knopfnamen-profi"));
  EXPECT_TRUE(da("button", "Programm rechnen"));
}

TEST_F(KnopfNamen, AboutBox) {
  app->activate_action("ueber");
  Gtk::MessageDialog* ueber = gui::warteAufDialog("Phasenhof 0.9 Beta");
  ASSERT_NE(ueber, nullptr);
  EXPECT_TRUE(alleBenannt("knopfnamen-ueber"));
  EXPECT_TRUE(da("button", "Fertig"));
}

TEST_F(KnopfNamen, ProWindowsOpenDialogAndTheDeletionQuestion) {
  app->activate_action("profiOeffnen");
  ASSERT_TRUE(gui::warteBis([] { return ProfiFenster::fenster() && ProfiFenster::fenster()->get_mapped(); }));
  // "Öffnen …" works with the Pro window in front.
  ASSERT_TRUE(gui::fokus(*ProfiFenster::fenster()));
  ASSERT_TRUE(gui::warteBis([&] { return gui::an(*steuerung, "profiDateiOeffnen"); }));
  app->activate_action("profiDateiOeffnen");
  GtkWindow* oeffnen = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (oeffnen = dateiwahl()) != nullptr; }));
  EXPECT_TRUE(alleBenannt("knopfnamen-profi-oeffnen"));
  EXPECT_TRUE(da("widget", "Programm öffnen"));
  EXPECT_TRUE(da("button", "Öffnen"));
  gtk_window_close(oeffnen);
  ASSERT_TRUE(gui::warteBis([] { return dateiwahl() == nullptr; }));

  app->activate_action("loeschen");
  Gtk::MessageDialog* frage = gui::warteAufDialog("Gespeicherte Angaben löschen?");
  ASSERT_NE(frage, nullptr);
  EXPECT_TRUE(alleBenannt("knopfnamen-loeschen"));
  EXPECT_TRUE(da("button", "Abbrechen"));
}

TEST_F(KnopfNamen, PrivacyNoticeAndItsReader) {
  app->activate_action("datenschutzZeigen");
  ASSERT_TRUE(gui::warteBis([] { return Datenschutz::hinweisFenster() && Datenschutz::hinweisFenster()->get_mapped(); }));
  EXPECT_TRUE(alleBenannt("knopfnamen-datenschutz"));
  Datenschutz::lesefenster("/datenschutz#mac", "Datenschutzerklärung");
  ASSERT_TRUE(gui::warteBis([] { return Datenschutz::leseFenster() && Datenschutz::leseFenster()->get_mapped(); }));
  ASSERT_TRUE(gui::geladen(Datenschutz::leseWeb()));
  EXPECT_TRUE(alleBenannt("knopfnamen-datenschutz-leser"));
}

TEST_F(KnopfNamen, SetupChooserItsFileChooserAndAnAlert) {
  einrichten_alarme::pythonPaketWaehlen(steuerung->fenster(), {Einrichten::pythonPruefen("/usr/bin/python3")});
  Gtk::MessageDialog* waehler = gui::warteAufDialog("Python-Paket einrichten");
  ASSERT_NE(waehler, nullptr);
  EXPECT_TRUE(alleBenannt("knopfnamen-einrichten"));
  EXPECT_TRUE(da("button", "Einrichten"));

  // "Andere Umgebung wählen …", the list's last entry, leads to the file chooser.
  auto* auswahl = dynamic_cast<Gtk::DropDown*>(
      gui::finde(*waehler, [](Gtk::Widget& w) { return dynamic_cast<Gtk::DropDown*>(&w) != nullptr; }));
  ASSERT_NE(auswahl, nullptr);
  auswahl->set_selected(auswahl->get_model()->get_n_items() - 1);
  gui::klicken(gui::knopf(*waehler, "Einrichten"));
  ASSERT_TRUE(gui::warteBis([] { return dateiwahl() != nullptr; }));
  EXPECT_TRUE(alleBenannt("knopfnamen-einrichten-dateiwahl"));
  gtk_window_close(dateiwahl());
  ASSERT_TRUE(gui::warteBis([] { return dateiwahl() == nullptr; }));

  einrichten_alarme::melden(steuerung->fenster(), {"Kommandozeile eingerichtet", "Ein Text.", std::string("phasenhof info")});
  ASSERT_NE(gui::warteAufDialog("Kommandozeile eingerichtet"), nullptr);
  EXPECT_TRUE(alleBenannt("knopfnamen-einrichten-meldung"));
}

TEST_F(KnopfNamen, SaveDialogOfADownload) {
  webkit_web_view_download_uri(web, "phasenhof://app/stil.css");
  ASSERT_TRUE(gui::warteBis([] { return dateiwahl() != nullptr; }));
  EXPECT_TRUE(alleBenannt("knopfnamen-herunterladen"));
}

}  // namespace
