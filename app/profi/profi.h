// The model of the Pro window: the program in the editor and its drawable form, the settings of the next
// run, the run history with its selection, the window's messages and the one computation that may run at a
// time. Every field changes on the main thread (the default GLib main context) only, and each change is
// announced through its signal_<feld>_changed() after the new value is stored. Slow work (reading the
// program for the diagram, runs and analyses in the library) goes to the elastic pool with copied values and
// comes back through the main loop. glibmm and sigc++ only: no display needed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "kern/kern.h"
#include "plattform/uuid.h"
#include "profi/ausgabeart.h"
#include "profi/lauf.h"
#include "profi/programm_format.h"
#include "profi/programm_leser.h"
#include "profi/verlauf_ablage.h"

namespace plattform {
class Vorgaben;
}

// What the model asks of the calculator and the history store; tests may stand in their own. Every member
// is called on a pool thread except sichern, entfernen and laden (main thread).
struct ProfiDienste {
  std::function<std::pair<Lauf, std::optional<std::vector<uint8_t>>>(Lauf)> rechnen;
  std::function<Erwartung(const Lauf&, std::string_view)> erwartung;  // throws ProfiFehler
  std::function<std::vector<Amplitude>(const Lauf&)> zustand;         // throws ProfiFehler
  std::function<std::optional<std::string>(const Lauf&)> sichern;     // the error text, nothing on success
  // Removes every file of the run, adding to the list (when given) each removed file with its bytes; why a
  // file of it stayed (its full path and the cause), nothing when all went.
  std::function<std::optional<std::string>(const plattform::Uuid&, std::vector<VerlaufAblage::EntfernteDatei>*)>
      entfernen;
  // Writes back a file entfernen removed; the error text, nothing on success.
  std::function<std::optional<std::string>(const VerlaufAblage::EntfernteDatei&)> zurueckschreiben;
  std::function<std::vector<Lauf>()> laden;
  std::function<Programmansicht(std::string_view, ProgrammFormat)> lesen;  // the diagram's reading

  // The real calculator and VerlaufAblage.
  static ProfiDienste echt();
};

// A file panel the model asks for: to open a program, or to save with a proposed name.
struct Dateiwahl {
  enum class Art { oeffnen, sichern };
  Art art = Art::oeffnen;
  std::string vorschlag;  // the proposed file name of a save panel, extension included
};

// Shows a panel and calls `gewaehlt` with the chosen file; a cancelled panel calls nothing. The window sets
// the real one (ProfiFenster::blatt); headless tests set a function that picks a path.
using Blatt = std::function<void(const Dateiwahl&, std::function<void(const std::filesystem::path&)> gewaehlt)>;

class Profi {
 public:
  // The application's model: on Vorgaben::global() and the real services, made on first use (main
  // thread), kept to the process's end.
  static Profi& shared();
  // The application ends without its main loop (a lost display): writes the shared model's working copy
  // when a change still waits for its save, as every other end does; nothing when the model was never made.
  // Main thread.
  static void amEndeSichern();

  // A model of its own on the given settings (the working copy lives there) and services; the history
  // folder follows $XDG_DATA_HOME. A "restart" is a new instance on the same settings file and folders.
  // The start reads the history and the working copy and reads the program at once.
  explicit Profi(plattform::Vorgaben& vorgaben, ProfiDienste dienste = ProfiDienste::echt());
  ~Profi();
  Profi(const Profi&) = delete;
  Profi& operator=(const Profi&) = delete;

  // ---- Published fields. A setter stores the value and emits the field's signal (always, also when
  // equal). setzeText and setzeFormat then schedule planen(false); text, format and titel also schedule the
  // working copy's save two seconds later.
  const std::vector<Lauf>& verlauf() const { return verlauf_; }
  const std::optional<plattform::Uuid>& auswahl() const { return auswahl_; }
  void setzeAuswahl(std::optional<plattform::Uuid> auswahl);
  const std::string& text() const { return text_; }
  void setzeText(std::string text);
  ProgrammFormat format() const { return format_; }
  void setzeFormat(ProgrammFormat format);
  const Programmansicht& programm() const { return programm_; }
  const Einstellungen& einstellungen() const { return einstellungen_; }
  void setzeEinstellungen(Einstellungen einstellungen);
  bool laeuft() const { return laeuft_; }
  const std::optional<std::string>& meldung() const { return meldung_; }
  void setzeMeldung(std::optional<std::string> meldung);  // the banner's close button sets none
  bool meldungNeutral() const { return meldungNeutral_; }
  const std::optional<std::string>& ergebnisMeldung() const { return ergebnisMeldung_; }
  void setzeErgebnisMeldung(std::optional<std::string> meldung);  // the results pane's close button
  const std::optional<int64_t>& fehlerZeile() const { return fehlerZeile_; }
  void setzeFehlerZeile(std::optional<int64_t> zeile);
  const std::string& titel() const { return titel_; }
  void setzeTitel(std::string titel);
  const std::optional<std::filesystem::path>& datei() const { return datei_; }
  void setzeDatei(std::optional<std::filesystem::path> datei);

  // The raw shot bytes kept in memory, by run id (the five newest runs, plus NumPy redraws).
  const std::unordered_map<plattform::Uuid, std::vector<uint8_t>>& felder() const { return felder_; }

  // The selected run: the first run of verlauf whose id is auswahl; none when there is none.
  const Lauf* gewaehlt() const;

  sigc::signal<void()>& signal_verlauf_changed() { return verlaufGeaendert_; }
  sigc::signal<void()>& signal_auswahl_changed() { return auswahlGeaendert_; }
  sigc::signal<void()>& signal_text_changed() { return textGeaendert_; }
  sigc::signal<void()>& signal_format_changed() { return formatGeaendert_; }
  sigc::signal<void()>& signal_programm_changed() { return programmGeaendert_; }
  sigc::signal<void()>& signal_einstellungen_changed() { return einstellungenGeaendert_; }
  sigc::signal<void()>& signal_laeuft_changed() { return laeuftGeaendert_; }
  sigc::signal<void()>& signal_meldung_changed() { return meldungGeaendert_; }
  sigc::signal<void()>& signal_meldungNeutral_changed() { return meldungNeutralGeaendert_; }
  sigc::signal<void()>& signal_ergebnisMeldung_changed() { return ergebnisMeldungGeaendert_; }
  sigc::signal<void()>& signal_fehlerZeile_changed() { return fehlerZeileGeaendert_; }
  sigc::signal<void()>& signal_titel_changed() { return titelGeaendert_; }
  sigc::signal<void()>& signal_datei_changed() { return dateiGeaendert_; }
  // Emitted after verlauf or auswahl changed, so gewaehlt() may have.
  sigc::signal<void()>& signal_gewaehlt_changed() { return gewaehltGeaendert_; }

  // ---- Operations (main thread).

  // Schedules a new reading of text and format for the diagram, at once or a pause from now. Readings run
  // one at a time; a reading superseded before it starts never starts, one that finishes for an older text
  // is dropped.
  void planen(bool sofort);
  // The pause before a reading (kLesePause unless set): tests on a busy machine lengthen it past the time
  // they take between two edits.
  static constexpr std::chrono::milliseconds kLesePause{350};
  void setzeLesePause(std::chrono::milliseconds pause) { lesePause_ = pause; }
  // Runs the editor program with the current settings as a new run; nothing while laeuft.
  void rechnen();
  // Asks the running computation or analysis to stop; nothing while idle.
  void abbrechen();
  // Replaces the editor content: text, format, titel, datei in this order, then clears meldung and
  // fehlerZeile.
  void setzen(std::string text, ProgrammFormat format, std::string titel,
              std::optional<std::filesystem::path> datei);
  // Puts a stored run's program and settings back into the editor (no file).
  void laden(const Lauf& lauf);
  // Deletes these runs from the history, their files and kept shot bytes; a deleted selection moves to the
  // newest remaining run. A run a file of which stays on disk stays in the history too, and meldung says
  // which file stayed and why.
  void entfernen(const std::set<plattform::Uuid>& ids);
  // Deletes like entfernen, the files at once, so that no way the process ends (a lost display, a kill, a
  // power cut) lists the runs at the next start; keeps the runs (and their kept shot bytes) in memory for
  // kWiderrufSekunden. rueckgaengig writes them back, endgueltig (or the time passing, or the model's end)
  // forgets them. A run a file of which stays stays in the history and meldung says why, as with entfernen.
  // Marking again first makes what was marked before final.
  static constexpr int kWiderrufSekunden = 8;
  void vormerken(const std::set<plattform::Uuid>& ids);
  // The time to undo for what is marked from now on (kWiderrufSekunden unless set): window tests on a busy
  // machine give themselves longer than a person needs.
  void setzeWiderrufFrist(int sekunden) { widerrufSekunden_ = sekunden; }
  // Writes the marked runs back into the history folder, every file the marking removed with the bytes it
  // held (the atomic writer, each under its own name), and lists them again in their places. A file that
  // cannot be written back is named in meldung with the cause, and meldung says what came back: a run one of
  // whose files is back is listed ("Der Lauf ist wieder da, nicht aber „…“ (…)."); a run none of whose files
  // could be written back stays out of the list, which shows only runs the next start finds ("Der Lauf ließ
  // sich nicht wiederherstellen: „…“ (…).").
  void rueckgaengig();
  // No undo from now on: the marked runs are forgotten.
  void endgueltig();
  // The runs marked for deletion, in history order; empty when nothing can be undone.
  const std::vector<Lauf>& vorgemerkt() const { return vorgemerkt_; }
  sigc::signal<void()>& signal_vorgemerkt_changed() { return vorgemerktGeaendert_; }
  // Forgets the history in memory, the kept shot bytes, the selection, the runs marked for deletion and the
  // saved working copy (no files: the caller empties the history folder). A computation or follow-up work
  // under way (an analysis, the redraw of an export) is cancelled, and whatever it answers later is dropped
  // without a word: nothing begun before is listed, stored, offered for saving or shown. The editor starts
  // over as on a first start (the first example, no file, no message), so no text the person deleted shows
  // again, and signal_vergessen tells the views to drop what they keep of the earlier text (the editor's
  // undo and redo). Answers why the settings could not be saved without the working copy, nothing when they were.
  std::optional<std::string> allesVergessen();
  sigc::signal<void()>& signal_vergessen() { return vergessen_; }
  // Changes the stored run with this id in place and saves it; nothing when no run has the id.
  void aendern(const plattform::Uuid& id, const std::function<void(Lauf&)>& aenderung);
  // Shows a message under the editor toolbar, as information (neutral) or error, and announces it.
  void melden(std::string text, bool neutral);

  // ---- Analyses of a stored run (return at once; answers arrive through verlauf).

  // Runs one follow-up work in the background; nothing while laeuft. Its library jobs belong to this model,
  // so abbrechen and allesVergessen stop them. A thrown error becomes ergebnisMeldung (a ProfiFehler's
  // text, else what()); otherwise `danach` runs on the main thread. Work begun before allesVergessen shows
  // no message and calls no `danach`.
  void nebenher(std::function<void()> arbeit, std::function<void()> danach = {});
  // ⟨Z⟩ of every qubit, one job per qubit in order; all or nothing.
  void zJeQubit(const Lauf& lauf);
  // The expectation value of a Pauli product ("Z0 Z1"), appended to the run's erwartungen.
  void produkt(const Lauf& lauf, std::string pauli);
  // The run's state vector.
  void zustand(const Lauf& lauf);

  // ---- Files and the working copy.

  // An open panel; the chosen file goes to oeffnen(datei).
  void oeffnen();
  // Loads a program file (at most 64 MiB of UTF-8 text); format from the extension or the text.
  void oeffnen(const std::filesystem::path& datei);
  // Saves the editor text to datei, or through a save panel when unter or when no file is set.
  void programmSichern(bool unter);
  // Writes bytes atomically; a failure becomes meldung "Sichern fehlgeschlagen: „<path>“ (<cause>).". Answers
  // success.
  bool schreiben(std::string_view bytes, const std::filesystem::path& ziel);
  // Exports a stored run (the shot bytes of a NumPy export are drawn again when not kept; a run deleted
  // meanwhile is not exported).
  void ausgeben(const Lauf& lauf, Ausgabeart art);
  // Converts the editor program to the other format.
  void umschreiben();
  // Writes (all three keys) and removes the working copy in the settings; the removal answers the first
  // reason the settings could not be saved. A removed working copy stays removed: nothing writes it again
  // (not entwurfSichern at a window's close or the application's end, not the pause's save) until the
  // text, format or title changes.
  void entwurfSichern();
  std::optional<std::string> entwurfVergessen();

  // The function that shows file panels; without one, panels are not shown.
  void setzeBlatt(Blatt blatt);

 private:
  struct Lebt;  // the token background work checks before it touches the model again

  void uhrStarten();
  void uhrAnhalten();
  void aufraeumen();
  void lesenStarten(std::string text, ProgrammFormat format);
  void entwurfVormerken();
  void setzeLaeuft(bool laeuft);
  void setzeVerlauf(std::vector<Lauf> verlauf);
  // Puts runs back into the history, newest first (runs of one moment after those already there).
  void zurueckstellen(std::vector<Lauf> laeufe);
  void laufSichern(const Lauf& lauf);
  void zeigeBlatt(const Dateiwahl& wahl, std::function<void(const std::filesystem::path&)> gewaehlt);
  void rechnenFertig(Lauf lauf, std::optional<std::vector<uint8_t>> feld, uint64_t epoche);
  void lesenFertig(const std::string& text, ProgrammFormat format, Programmansicht ansicht);
  // Runs `schritt` on the main loop later, unless the model is gone by then. Any thread.
  static void zurueck(const std::weak_ptr<Lebt>& lebt, std::function<void(Profi&)> schritt);

  plattform::Vorgaben& vorgaben_;
  ProfiDienste dienste_;
  Blatt blatt_;
  std::shared_ptr<Lebt> lebt_;

  std::vector<Lauf> verlauf_;
  std::optional<plattform::Uuid> auswahl_;
  std::string text_;
  ProgrammFormat format_ = ProgrammFormat::qasm;
  Programmansicht programm_ = Programmansicht::leer();
  Einstellungen einstellungen_;
  bool laeuft_ = false;
  // Counts allesVergessen: a computation or follow-up work begun under an earlier count answers into a
  // history that is gone.
  uint64_t epoche_ = 0;
  // The computation or follow-up work in progress; its cancel stops only that.
  std::shared_ptr<Kern::Auftraggeber> auftraggeber_;
  std::optional<std::string> meldung_;
  bool meldungNeutral_ = false;
  std::optional<std::string> ergebnisMeldung_;
  std::optional<int64_t> fehlerZeile_;
  std::string titel_;
  std::optional<std::filesystem::path> datei_;
  std::unordered_map<plattform::Uuid, std::vector<uint8_t>> felder_;
  std::vector<Lauf> vorgemerkt_;                                       // deleted, still to undo
  std::unordered_map<plattform::Uuid, std::vector<uint8_t>> vorgemerkteFelder_;
  std::unordered_map<plattform::Uuid, std::vector<VerlaufAblage::EntfernteDatei>> vorgemerkteDateien_;
  std::optional<plattform::Uuid> auswahlVorher_;                       // the selection before marking
  sigc::connection widerrufUhr_;
  int widerrufSekunden_ = kWiderrufSekunden;
  sigc::signal<void()> vorgemerktGeaendert_;
  sigc::signal<void()> vergessen_;

  sigc::connection lesenUhr_;        // the pending reading's pause
  std::chrono::milliseconds lesePause_ = kLesePause;
  bool lesenLaeuft_ = false;         // a reading runs on the pool
  std::optional<std::pair<std::string, ProgrammFormat>> lesenWartet_;  // the newest reading waiting for it
  sigc::connection uhr_;             // the progress poll
  sigc::connection entwurfUhr_;      // the working copy's pending save
  bool entwurfEntfernt_ = false;     // removed from the settings, and the editor has not changed since

  sigc::signal<void()> verlaufGeaendert_, auswahlGeaendert_, textGeaendert_, formatGeaendert_,
      programmGeaendert_, einstellungenGeaendert_, laeuftGeaendert_, meldungGeaendert_,
      meldungNeutralGeaendert_, ergebnisMeldungGeaendert_, fehlerZeileGeaendert_, titelGeaendert_,
      dateiGeaendert_, gewaehltGeaendert_;
};
