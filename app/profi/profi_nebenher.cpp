// The Pro model's follow-up work on stored runs: ⟨Z⟩ per qubit, Pauli products, states.
#include <exception>

#include "kern/kern.h"
#include "plattform/ansage.h"
#include "plattform/elastischer_pool.h"
#include "profi/profi.h"
#include "profi/profi_fehler.h"

void Profi::nebenher(std::function<void()> arbeit, std::function<void()> danach) {
  if (laeuft_) return;
  setzeLaeuft(true);
  setzeErgebnisMeldung(std::nullopt);
  uhrStarten();
  auftraggeber_ = std::make_shared<Kern::Auftraggeber>();
  plattform::imHintergrund([lebt = std::weak_ptr<Lebt>(lebt_), arbeit = std::move(arbeit), danach = std::move(danach),
                            wer = auftraggeber_, epoche = epoche_]() mutable {
    std::optional<std::string> fehler;
    try {
      // The work's library jobs belong to this window: its cancel and the deletion of everything stored
      // stop the job under way, and the work's later jobs answer at once without starting.
      const Kern::Fuer fuer(*wer);
      arbeit();
    } catch (const ProfiFehler& e) {
      fehler = e.text;
    } catch (const std::exception& e) {
      fehler = e.what();
    } catch (...) {
      fehler = "Unbekannter Fehler.";
    }
    // Queued after every step the work queued itself, so its answer is stored before laeuft turns false.
    zurueck(lebt, [fehler = std::move(fehler), danach = std::move(danach), epoche](Profi& p) {
      p.uhrAnhalten();
      p.setzeLaeuft(false);
      // Begun before everything stored was deleted: its message and its next step (an export's panel)
      // are of what went. (An analysis's answer finds no run to change.)
      if (epoche != p.epoche_) return;
      if (fehler) {
        p.setzeErgebnisMeldung(*fehler);
        plattform::ansagen(*fehler);
      } else if (danach) {
        danach();
      }
    });
  });
}

void Profi::zJeQubit(const Lauf& lauf) {
  nebenher([lebt = std::weak_ptr<Lebt>(lebt_), erwartung = dienste_.erwartung, lauf] {
    std::vector<double> werte;
    for (int64_t i = 0; i < lauf.qubits; ++i) {
      std::string produkt = "Z";
      produkt += std::to_string(i);
      werte.push_back(erwartung(lauf, produkt).wert);
    }
    zurueck(lebt, [id = lauf.id, werte = std::move(werte)](Profi& p) {
      p.aendern(id, [&](Lauf& l) { l.zJeQubit = werte; });
    });
  });
}

void Profi::produkt(const Lauf& lauf, std::string pauli) {
  nebenher([lebt = std::weak_ptr<Lebt>(lebt_), erwartung = dienste_.erwartung, lauf, pauli = std::move(pauli)] {
    Erwartung e = erwartung(lauf, pauli);
    zurueck(lebt, [id = lauf.id, e = std::move(e)](Profi& p) {
      p.aendern(id, [&](Lauf& l) { l.erwartungen.push_back(e); });
    });
  });
}

void Profi::zustand(const Lauf& lauf) {
  nebenher([lebt = std::weak_ptr<Lebt>(lebt_), zustand = dienste_.zustand, lauf] {
    std::vector<Amplitude> amplituden = zustand(lauf);
    zurueck(lebt, [id = lauf.id, amplituden = std::move(amplituden)](Profi& p) {
      p.aendern(id, [&](Lauf& l) { l.zustand = amplituden; });
    });
  });
}
