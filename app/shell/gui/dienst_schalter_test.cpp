// The local-service switch of the "Profi" menu as a person uses it on a virtual display: switched on it
// shows its port with a check mark and alert 16, whose copy button puts the curl line on the clipboard;
// switched off it reads "Lokaler Dienst" again and shows alert 14. Started or stopped elsewhere in the
// process, the item follows without an alert.
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "dienste/lokaler_dienst.h"
#include "gui_testhilfe.h"
#include "shell/steuerung.h"

namespace {

// Whether an item of an open menu shows a check mark.
bool haken(Gtk::Widget* punkt) {
  gboolean aktiv = FALSE;
  if (punkt) g_object_get(punkt->gobj(), "active", &aktiv, nullptr);
  return aktiv;
}

std::string zwischenablage() {
  struct Stand {
    bool fertig = false;
    std::string text;
  };
  // Shared with the callback, which comes after this call when the clipboard did not answer in time.
  auto stand = std::make_shared<Stand>();
  GdkClipboard* ablage = gdk_display_get_clipboard(gdk_display_get_default());
  gdk_clipboard_read_text_async(ablage, nullptr, [](GObject* quelle, GAsyncResult* res, gpointer d) {
    std::unique_ptr<std::shared_ptr<Stand>> halter(static_cast<std::shared_ptr<Stand>*>(d));
    char* t = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(quelle), res, nullptr);
    (*halter)->text = t ? t : "";
    g_free(t);
    (*halter)->fertig = true;
  }, new std::shared_ptr<Stand>(stand));
  gui::warteBis([&] { return stand->fertig; });
  return stand->text;
}

// The main window in front with its page painted; `profiMenue` opens the "Profi" menu of its bar.
struct DienstSchalter : gui::Hauptfenster {
  void SetUp() override {
    gui::Hauptfenster::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hauptfensterVorne());
  }

  Gtk::Window& haupt() { return *steuerung->fenster(); }

  void profiMenue() {
    Gtk::Widget* titel = gui::menueTitel(haupt(), "Profi");
    ASSERT_NE(titel, nullptr);
    ASSERT_TRUE(gui::klickeAuf(*titel));
    ASSERT_TRUE(gui::warteBis([&] { return gui::menuePunkt(haupt(), "Tempo-Messung …") != nullptr; }));
  }
};

TEST_F(DienstSchalter, OnWithPortAndCopyTextOffWithAlert14) {
  ASSERT_NO_FATAL_FAILURE(profiMenue());
  Gtk::Widget* aus = gui::menuePunkt(haupt(), "Lokaler Dienst");
  ASSERT_NE(aus, nullptr);
  EXPECT_FALSE(haken(aus));
  ASSERT_TRUE(gui::klickeAuf(*aus));
  Gtk::MessageDialog* an = gui::warteAufDialog("Lokaler Dienst an");
  ASSERT_NE(an, nullptr);
  ASSERT_TRUE(LokalerDienst::shared().laeuft());
  int port = LokalerDienst::shared().port();
  std::string adresse = "http://127.0.0.1:" + std::to_string(port);
  std::string text = an->property_secondary_text().get_value();
  EXPECT_EQ(text.rfind("Nur auf diesem Rechner erreichbar unter " + adresse + ". Wege:\n\nGET  /v1/info\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\n\nDazu /api/… wie auf phasenhof.example. Anfragen aus Webseiten im Browser weist der Dienst "
                      "ab. Er läuft, bis du ihn ausschaltest oder die App beendest."),
            std::string::npos);
  // The program format and an example that works as written.
  EXPECT_NE(text.find("ohne die Kopfzeile PHASENHOF_CORE_V1 der Bibliothek. Zum Beispiel:\n\ncurl -s -d "
                      "'{\"program\": \"QUBITS 2\\nH 0\\nCX 0 1\\n\"}' " + adresse + "/v1/run\n\n"),
            std::string::npos)
      << text;
  gui::klicken(gui::knopf(*an, "Befehl kopieren"));
  ASSERT_TRUE(gui::warteBis([&] { return gui::dialog("Lokaler Dienst an") == nullptr; }));
  EXPECT_EQ(zwischenablage(), "curl -s " + adresse + "/v1/info");

  ASSERT_NO_FATAL_FAILURE(profiMenue());
  Gtk::Widget* ein = gui::menuePunkt(haupt(), "Lokaler Dienst (127.0.0.1:" + std::to_string(port) + ")");
  ASSERT_NE(ein, nullptr);
  EXPECT_TRUE(haken(ein));
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-an");
  ASSERT_TRUE(gui::klickeAuf(*ein));
  Gtk::MessageDialog* weg = gui::warteAufDialog("Lokaler Dienst aus");
  ASSERT_NE(weg, nullptr);
  EXPECT_EQ(weg->property_secondary_text().get_value(), "Der Dienst nimmt keine Anfragen mehr an.");
  EXPECT_EQ(gui::knopf(*weg, "Befehl kopieren"), nullptr);
  EXPECT_FALSE(LokalerDienst::shared().laeuft());
  gui::pumpen(300);
  gui::bildschirmfoto("dienst-aus");
  gui::klicken(gui::knopf(*weg, "Fertig"));

  ASSERT_NO_FATAL_FAILURE(profiMenue());
  Gtk::Widget* wieder = gui::menuePunkt(haupt(), "Lokaler Dienst");
  ASSERT_NE(wieder, nullptr);
  EXPECT_FALSE(haken(wieder));
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-aus");
}

TEST_F(DienstSchalter, TheItemFollowsAServiceStartedAndStoppedElsewhere) {
  auto schliessen = [&] {
    ASSERT_TRUE(gui::tastatur(haupt(), "key Escape"));
    ASSERT_TRUE(gui::warteBis([&] { return gui::menuePunkt(haupt(), "Tempo-Messung …") == nullptr; }));
  };

  // Not through the menu: as a script's driver or another part of the application would.
  std::optional<std::optional<std::string>> gestartet;
  LokalerDienst::shared().starten([&](std::optional<std::string> fehler) { gestartet = fehler; });
  ASSERT_TRUE(gui::warteBis([&] { return gestartet.has_value(); }));
  ASSERT_FALSE(gestartet->has_value()) << **gestartet;
  const std::string titelAn = "Lokaler Dienst (127.0.0.1:" + std::to_string(LokalerDienst::shared().port()) + ")";
  ASSERT_NO_FATAL_FAILURE(profiMenue());
  Gtk::Widget* an = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (an = gui::menuePunkt(haupt(), titelAn)) != nullptr; }));
  EXPECT_TRUE(haken(an));
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-fremd-an");
  schliessen();

  LokalerDienst::shared().anhalten();
  gui::pumpen(100);
  ASSERT_NO_FATAL_FAILURE(profiMenue());
  Gtk::Widget* aus = nullptr;
  ASSERT_TRUE(gui::warteBis([&] { return (aus = gui::menuePunkt(haupt(), "Lokaler Dienst")) != nullptr; }));
  EXPECT_FALSE(haken(aus));
  EXPECT_EQ(gui::menuePunkt(haupt(), titelAn), nullptr);
  gui::pumpen(300);
  gui::bildschirmfoto("menue-profi-dienst-fremd-aus");
  schliessen();
  EXPECT_EQ(gui::dialog("Lokaler Dienst an"), nullptr);
  EXPECT_EQ(gui::dialog("Lokaler Dienst aus"), nullptr);
}

}  // namespace
