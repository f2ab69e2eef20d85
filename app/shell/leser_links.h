// The reader window's navigation policy: pages of the application's own scheme load in the reader; web
// and mail links go to the desktop's browser or mail client; every other link does nothing. Main thread.
#pragma once

#include <webkit/webkit.h>

struct LeserLinks {
  enum class Entscheidung { laden, draussen, nichts };

  // The decision for a navigation to `uri` (nullptr when the request has none).
  static Entscheidung entscheiden(const char* uri);

  // Makes the policy the navigation policy of `web`.
  static void anschliessen(WebKitWebView* web);
};
