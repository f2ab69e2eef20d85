// Stand-in for the Pro model until it exists: what the controller asks of it at quit. Replaced by calls on
// the one Pro model once that exists. Main thread.
#pragma once

struct ProfiNaht {
  // Stores the Pro window's working copy (text, format, title) in the settings, so the next start has it.
  // Without a Pro model the stored copy stays as it is; without one, the first example is stored.
  static void entwurfSichern();
};
