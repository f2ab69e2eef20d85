// Setup advice for a copy that is not installed. Stand-in until the setup of the command-line link and
// the Python package exists: a copy here always counts as installed, so no advice is given. Main thread.
#pragma once

struct Einrichten {
  // True when the running copy lies where it should not stay (never, for now).
  static bool nichtInstalliert();
  // Shows the install advice when `nichtInstalliert` holds; answers whether it did.
  static bool bitteInstallieren();
};

