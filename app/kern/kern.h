// The application's only road into the simulation library: every exported function is called through here.
// The library is started at most once per process, lazily, with threads(); program runs are serialised by
// one lock (sperre); every text the library answers is copied at once (invalid UTF-8 replaced) and parsed.
// Nothing throws: failures come back as an object with the single key "error". Callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/antwort.h"
#include "kern/auftrag.h"

namespace Kern {

// A run's reply together with its shot field: shots x qubits bytes, byte i * qubits + j = bit j of shot i.
struct MitFeld {
  nlohmann::json antwort;
  std::optional<std::vector<uint8_t>> feld;
};

// One caller's runs: a job of the job service, a run of the Pro window. The runs a thread makes inside a
// `Fuer` scope belong to that caller. `abbrechen` stops the caller's run while it is inside the library,
// and its later runs answer "Cancelled" without starting; a run of another caller goes on. Thread-safe.
class Auftraggeber {
 public:
  Auftraggeber() = default;
  Auftraggeber(const Auftraggeber&) = delete;
  Auftraggeber& operator=(const Auftraggeber&) = delete;

  void abbrechen();
  bool abgebrochen() const;

 private:
  friend class Tor;
  mutable std::mutex sperre_;
  bool abgebrochen_ = false;
  void (*drinnen_)() = nullptr;  // the library's cancel while one of this caller's runs is inside it
};

// Runs made on this thread while the scope lives belong to `wer`; scopes nest.
class Fuer {
 public:
  explicit Fuer(Auftraggeber& wer);
  ~Fuer();
  Fuer(const Fuer&) = delete;
  Fuer& operator=(const Fuer&) = delete;

 private:
  Auftraggeber* vorher_;
};

// The library's graphics drivers set up (ph_treiber_laden): some change the process environment on their
// first use, which is safe only while no other thread runs. Every program that may reach the library calls
// it on its main thread before it starts any thread (GTK, GLib and the thread pools start threads of their
// own). It opens no device and builds no kernel program: about a tenth of a second where the drivers load,
// nothing on a machine known to have no device.
void treiberLaden();

// The process-wide gateway over the real library.
int threads();                        // active processor cores clamped to 1 ... 20, fixed for the process
std::string version();                // ph_version; needs no start
nlohmann::json faehigkeiten();        // the capability object, or {} when the library is unavailable
nlohmann::json rechnen(std::string_view programm);
MitFeld rechnenMitFeld(std::string_view programm, int64_t schuesse, int qubits);
// A typed job and its decoded answer; with the field, the job's shots of its qubits.
Antwort rechnen(const Auftrag& auftrag);
Antwort rechnenMitFeld(const Auftrag& auftrag);
nlohmann::json qasm(std::string_view text);  // the OpenQASM reader's reply; needs no start, takes no lock
void abbrechen();                     // stops whatever run is in the library, whoever started it
                                      // (a caller stops only its own runs: Auftraggeber::abbrechen)
double fortschritt();                 // share of the running program's work done, 0 ... 1

// The thread count for a machine with this many active cores: below 2 gives 1, above 20 gives 20.
int threadsFuer(long aktiveKerne);

// The library's exported functions as one table. This is the application's one stand-in seam for the
// library: a test puts a Tor over a fake table of its own and hands that Tor to the code above Kern, which
// reaches the library only through a Tor (Kern::tor() or one given to it).
struct Bibliothek {
  int (*start)(int threads);
  const char* (*rechnen)(const char* text, size_t laenge);
  const char* (*version)();
  const char* (*faehigkeiten)();
  void (*abbrechen)();
  double (*fortschritt)();
  const char* (*qasm)(const char* text, size_t laenge);
  int (*feld)(uint8_t* ziel, size_t anzahl, int breite);
};

// The exports of libphasenhof-metal.
Bibliothek echteBibliothek();

// One gateway over one table; the functions above use one over echteBibliothek(). The start happens on
// the first rechnen, rechnenMitFeld or faehigkeiten; one attempt, whatever it answers.
class Tor {
 public:
  Tor(Bibliothek bibliothek, int threads);

  int threads() const { return threads_; }
  bool gestartet();
  std::string version();
  nlohmann::json faehigkeiten();
  nlohmann::json rechnen(std::string_view programm);
  MitFeld rechnenMitFeld(std::string_view programm, int64_t schuesse, int qubits);
  Antwort rechnen(const Auftrag& auftrag);
  Antwort rechnenMitFeld(const Auftrag& auftrag);
  nlohmann::json qasm(std::string_view text);
  void abbrechen();
  double fortschritt();

 private:
  nlohmann::json rechnenOhneSperre(std::string_view programm);  // with sperre_ held

  const Bibliothek bib_;
  const int threads_;
  std::once_flag start_;
  bool gestartet_ = false;
  std::mutex sperre_;               // held around every program run and its shot field
  std::mutex faehigkeitenSperre_;   // ph_faehigkeiten's text lives only until its next call
};

// The process's gateway over echteBibliothek(), the one the functions above use; made on first use, never
// destroyed.
Tor& tor();

}  // namespace Kern

// The edition switch.
struct Fassung {
  static constexpr bool store = false;
};
