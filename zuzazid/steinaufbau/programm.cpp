/*
 * Runs one call from arguments to exit status. The catalogue, the setup and the whole translation
 * come first, so an error in any of them leaves `aus` untouched. Only then are the opening, the
 * chosen blocks and the closing brace written and flushed in turn.
 */
#include "zuzazid/steinaufbau/programm.h"

#include <exception>
#include <thread>

#include "zuzazid/steinaufbau/aufruf.h"
#include "zuzazid/steinaufbau/dokument.h"
#include "zuzazid/steinaufbau/json.h"
#include "zuzazid/steinaufbau/katalog.h"
#include "zuzazid/steinaufbau/uebersetzer.h"

namespace zuzazid {

int steinaufbau_programm(int argc, const char* const* argv, std::ostream& aus, std::ostream& fehler) {
  if (hilfe_verlangt(argc, argv)) {
    aus << kAufrufText << "\n" << std::flush;
    return 0;
  }
  try {
    // hardware_concurrency() may return 0 when the number of threads is unknown, so lies_aufruf
    // must cope with 0 here.
    const Aufruf aufruf = lies_aufruf(argc, argv, static_cast<int>(std::thread::hardware_concurrency()));
    const Katalog katalog(aufruf.katalog);
    const J aufbau = json_datei(aufruf.aufbau);
    const Rechenwerte r = Uebersetzer(katalog, aufbau, aufruf.setze).rechne();

    // Each block is complete before it is written: a failing prediction leaves the blocks before it.
    aus << dokument_anfang(r, katalog.groesse()) << std::flush;
    if (aufruf.messung == "auslese" || aufruf.messung == "alles") aus << auslese_block(auslese(r)) << std::flush;
    if (aufruf.messung == "bell" || aufruf.messung == "alles") aus << bell_block(bell(r, aufruf.threads)) << std::flush;
    aus << "}\n" << std::flush;
    // A stream's error state sticks, so this one test catches a failed write of any earlier block.
    if (!aus) {
      fehler << "steinaufbau: Ausgabe nicht schreibbar\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    fehler << "steinaufbau: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zuzazid
