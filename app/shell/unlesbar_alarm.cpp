#include "shell/unlesbar_alarm.h"

#include "plattform/ansage.h"
#include "plattform/hauptschleife.h"
#include "plattform/unlesbar.h"
#include "shell/menue_dialog.h"

namespace unlesbar_alarm {

void verbinden() {
  plattform::unlesbar::anzeigenMit(
      [](const std::string& text) { plattform::aufHauptschleife([text] { zeigen(text); }); });
}

void zeigen(const std::string& text) {
  Gtk::MessageDialog* alarm =
      menue::alarm(menue::alarmFenster(nullptr), plattform::unlesbar::titel, text, {{"OK"}});
  alarm->set_title(plattform::unlesbar::titel);
  plattform::ansagen(text);
}

}  // namespace unlesbar_alarm
