// steinrechner: runs one diamond job text from standard input and writes one JSON document; "--help"
// prints the usage instead.
#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "zuzazid/steinrechner/auftrag.h"
#include "zuzazid/steinrechner/kommandozeile.h"

int main(int argc, char** argv) {
  // The numerics allocate and free many matrices of a few hundred kilobytes; keeping freed memory
  // in the process avoids a page fault per page on every new matrix.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  auto scheitern = [](const std::string& meldung) {
    std::string zeile = "steinrechner: " + meldung + "\n";
    std::fwrite(zeile.data(), 1, zeile.size(), stderr);
    return 1;
  };
  if (steinrechner::hilfe_verlangt(argc, argv)) {
    const std::string zeile = std::string(steinrechner::kAufruf) + "\n";
    std::fwrite(zeile.data(), 1, zeile.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : scheitern("Ausgabe nicht schreibbar");
  }
  try {
    const int threads = steinrechner::threads_aus_argumenten(argc, argv, std::thread::hardware_concurrency());
    std::ios::sync_with_stdio(false);
    const std::string dokument = steinrechner::fuehre_aus(std::cin, threads);
    std::fwrite(dokument.data(), 1, dokument.size(), stdout);
    if (std::fflush(stdout) != 0) return scheitern("Ausgabe nicht schreibbar");
    return 0;
  } catch (const std::bad_alloc&) {
    return scheitern("zu wenig Speicher");
  } catch (const std::exception& e) {
    return scheitern(e.what());
  }
}
