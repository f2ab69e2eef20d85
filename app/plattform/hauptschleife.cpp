#include "plattform/hauptschleife.h"

#include <glib.h>

namespace plattform {
namespace {

gboolean einmal(gpointer daten) {
  (*static_cast<std::function<void()>*>(daten))();
  return G_SOURCE_REMOVE;
}

void loeschen(gpointer daten) { delete static_cast<std::function<void()>*>(daten); }

}  // namespace

void aufHauptschleife(std::function<void()> arbeit) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, einmal, new std::function<void()>(std::move(arbeit)), loeschen);
}

}  // namespace plattform
