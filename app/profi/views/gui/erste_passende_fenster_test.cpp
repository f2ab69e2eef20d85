// The container of alternative arrangements in a real window: which arrangement is shown as the width
// offered to it shrinks and grows, and that only the shown one is mapped.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "profi/views/erste_passende.h"
#include "profi/views/gui/ansicht_testhilfe.h"

namespace {

TEST(ErstePassendeFenster, ZeigtDieErsteDiePasst) {
  auto app = ansicht_test::anwendung();
  Gtk::Window fenster;
  fenster.set_default_size(900, 200);
  Gtk::Box reihe(Gtk::Orientation::HORIZONTAL);
  Gtk::Label luecke;
  luecke.set_size_request(200, -1);
  ErstePassende passend;
  passend.set_hexpand(true);
  auto* breit = Gtk::make_managed<Gtk::Label>("breit");
  breit->set_size_request(500, 40);
  auto* schmal = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  auto* oben = Gtk::make_managed<Gtk::Label>("oben");
  oben->set_size_request(250, 40);
  auto* unten = Gtk::make_managed<Gtk::Label>("unten");
  unten->set_size_request(250, 40);
  schmal->append(*oben);
  schmal->append(*unten);
  passend.anfuegen(*breit);
  passend.anfuegen(*schmal);
  reihe.append(luecke);
  reihe.append(passend);
  fenster.set_child(reihe);
  std::vector<std::size_t> wechsel;
  passend.signalGewechselt().connect([&](std::size_t i) { wechsel.push_back(i); });
  fenster.present();

  ASSERT_TRUE(ansicht_test::warteBis([&] { return passend.get_width() == 700; }));
  EXPECT_EQ(passend.gewaehlt(), 0u);
  EXPECT_TRUE(breit->get_mapped());
  EXPECT_FALSE(schmal->get_mapped());
  ansicht_test::bildschirmfoto("erste_passende_breit");

  // 250 px left, short of the 500 the one row wants: two rows, and the container grows to their height.
  luecke.set_size_request(650, -1);
  ASSERT_TRUE(ansicht_test::warteBis([&] { return passend.gewaehlt() == 1; }));
  EXPECT_EQ(passend.get_width(), 250);
  EXPECT_FALSE(breit->get_mapped());
  EXPECT_TRUE(schmal->get_mapped());
  int min = 0, nat = 0, mb = -1, nb = -1;
  passend.measure(Gtk::Orientation::VERTICAL, 250, min, nat, mb, nb);
  EXPECT_EQ(min, 80);
  passend.measure(Gtk::Orientation::VERTICAL, 600, min, nat, mb, nb);
  EXPECT_EQ(min, 40);
  passend.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, mb, nb);
  EXPECT_EQ(min, 250);
  EXPECT_EQ(nat, 500);
  ansicht_test::bildschirmfoto("erste_passende_schmal");

  // Exactly the natural width fits again.
  luecke.set_size_request(400, -1);
  ASSERT_TRUE(ansicht_test::warteBis([&] { return passend.gewaehlt() == 0; }));
  EXPECT_EQ(passend.get_width(), 500);
  EXPECT_EQ(wechsel, (std::vector<std::size_t>{1, 0}));
}

}  // namespace
