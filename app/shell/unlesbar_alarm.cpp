#include "shell/unlesbar_alarm.h"

#include <atomic>
#include <vector>

#include "plattform/ansage.h"
#include "plattform/hauptschleife.h"
#include "plattform/unlesbar.h"
#include "shell/menue_dialog.h"

namespace unlesbar_alarm {
namespace {

// Messages handed to the main loop and alerts still open. Counted up on the thread that found the message,
// so an end asked for in the same turn waits for it.
std::atomic<int> offen{0};
std::vector<std::function<void()>> danach;  // main thread

void einsWeniger() {
  if (--offen > 0) return;
  std::vector<std::function<void()>> jetzt;
  jetzt.swap(danach);
  for (auto& f : jetzt) f();
}

}  // namespace

void verbinden() {
  plattform::unlesbar::anzeigenMit([](const plattform::unlesbar::Meldung& m) {
    ++offen;
    plattform::aufHauptschleife([m] {
      zeigen(m.titel, m.text);
      einsWeniger();
    });
  });
}

void zeigen(const std::string& titel, const std::string& text) {
  ++offen;
  Gtk::MessageDialog* alarm =
      menue::alarm(menue::alarmFenster(nullptr), titel, text, {{"OK"}}, [](int) { einsWeniger(); });
  alarm->set_title(titel);
  plattform::ansagen(text);
}

void wennGelesen(std::function<void()> dann) {
  if (offen.load() == 0) {
    dann();
    return;
  }
  danach.push_back(std::move(dann));
}

}  // namespace unlesbar_alarm
