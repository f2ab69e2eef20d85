/*
 * Pins the job texts and the limits on shots and seed. Small programs are prepared, turned into
 * jobs and compared as text, so a changed space or word order fails here.
 */
#include "profi/auftraege.h"

#include <gtest/gtest.h>

#include "profi/pauli.h"
#include "profi/vorbereiten.h"

namespace ProfiRechner {
namespace {

TEST(Auftrag, JobTextsByteForByte) {
  const Vorbereitet bell = vorbereiten("QUBITS 2\nH 0\nCX 0 1", ProgrammFormat::eigen);
  const Einstellungen standard;
  EXPECT_EQ(auftragRechnen(bell, standard).text(),
            "PHASENHOF_CORE_V1 2 2048 1 samples packed precision=exact device=auto\nH 0\nCX 0 1\n");
  // Qubits 0 and 1 take part, so the mask is 1 + 2 = 3; the x on qubit 0 adds the closing H 0.
  const Pauli p = pauli("x0 z1", 2);
  EXPECT_EQ(auftragErwartung(bell, standard, p.maske, p.drehung).text(),
            "PHASENHOF_CORE_V1 2 1 1 z 3 precision=exact device=auto\nH 0\nCX 0 1\nH 0\n");
  // Seed 9 and single precision pass through, but the 5 shots become 1 and the graphics chip
  // becomes cpu.
  EXPECT_EQ(auftragZustand(bell, Einstellungen{5, 9, Kern::Genauigkeit::einfach, Kern::Geraet::grafikchip}).text(),
            "PHASENHOF_CORE_V1 2 1 9 state precision=single device=cpu\nH 0\nCX 0 1\n");
  // A program without instructions is the header line alone.
  const Vorbereitet leer = vorbereiten("QUBITS 2", ProgrammFormat::eigen);
  EXPECT_EQ(auftragRechnen(leer, standard).text(), "PHASENHOF_CORE_V1 2 2048 1 samples packed precision=exact device=auto\n");
}

TEST(Auftrag, ShotsAndSeedAreLimited) {
  const Vorbereitet v = vorbereiten("H 0", ProgrammFormat::eigen);
  const struct {
    int64_t schuesse, startwert;
    const char* kopf;
  } faelle[] = {
      {0, 0, "PHASENHOF_CORE_V1 1 1 1 "},
      {-7, -3, "PHASENHOF_CORE_V1 1 1 1 "},
      {5000000, 42, "PHASENHOF_CORE_V1 1 1048576 42 "},
      {1048576, 1, "PHASENHOF_CORE_V1 1 1048576 1 "},
      {1, 9223372036854775807, "PHASENHOF_CORE_V1 1 1 9223372036854775807 "},
  };
  for (const auto& f : faelle) {
    const Einstellungen e{f.schuesse, f.startwert};
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix.
    // The space that ends each prefix keeps seed 1 from matching 10.
    EXPECT_EQ(auftragRechnen(v, e).text().rfind(f.kopf, 0), 0u) << auftragRechnen(v, e).text();
  }
  EXPECT_EQ(schussZahl(5000000), 1048576);
  EXPECT_EQ(schussZahl(0), 1);
}

}  // namespace
}  // namespace ProfiRechner
