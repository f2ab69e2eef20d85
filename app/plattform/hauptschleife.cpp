#include "plattform/hauptschleife.h"

#include <glib.h>

#include <deque>
#include <mutex>
#include <utility>

namespace plattform {
namespace {

// Items wait in one queue guarded by a std::mutex; one idle source on the default context drains it. The
// item is moved in and out under that mutex, so whatever it captured is handed from the posting thread to
// the main thread with an ordering every tool can see (GLib's own locks are invisible to sanitizers).
struct Reihe {
  std::mutex sperre;
  std::deque<std::function<void()>> wartend;
  bool angemeldet = false;  // an idle source is registered and has not yet taken the queue
};

Reihe& reihe() {
  // Never destroyed: items still waiting at exit must not run their captures' destructors after other
  // static objects are gone.
  static Reihe* r = new Reihe;
  return *r;
}

gboolean abarbeiten(gpointer) {
  Reihe& r = reihe();
  std::deque<std::function<void()>> jetzt;
  {
    std::lock_guard<std::mutex> halt(r.sperre);
    jetzt.swap(r.wartend);
    r.angemeldet = false;  // items posted from here on register a new source and run after these
  }
  while (!jetzt.empty()) {
    std::function<void()> arbeit = std::move(jetzt.front());
    jetzt.pop_front();
    arbeit();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void aufHauptschleife(std::function<void()> arbeit) {
  Reihe& r = reihe();
  bool anmelden = false;
  {
    std::lock_guard<std::mutex> halt(r.sperre);
    r.wartend.push_back(std::move(arbeit));
    anmelden = !std::exchange(r.angemeldet, true);
  }
  if (anmelden) g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, abarbeiten, nullptr, nullptr);
}

}  // namespace plattform
