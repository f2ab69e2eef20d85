// A start setting out of range makes the library's one start fail: runs answer that the core is not
// available, the capabilities are empty, while the version and the OpenQASM reader still answer.
// Its own test program, because the start happens once per process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kern/kern.h"

namespace {

TEST(KernStartVerweigert, RunsAreRefusedButVersionAndQasmAnswer) {
  setenv("PH_RAHMEN_K", "31", 1);
  const nlohmann::json nichtVerfuegbar = {{"error", "Rechenkern nicht verfügbar"}};
  EXPECT_EQ(Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\nX 0\n"), nichtVerfuegbar);
  const Kern::MitFeld r = Kern::rechnenMitFeld("PHASENHOF_CORE_V1 1 1 1 samples packed\nX 0\n", 1, 1);
  EXPECT_EQ(r.antwort, nichtVerfuegbar);
  EXPECT_FALSE(r.feld);
  EXPECT_EQ(Kern::faehigkeiten(), nlohmann::json::object());
  // No second attempt, even with the setting gone.
  unsetenv("PH_RAHMEN_K");
  EXPECT_EQ(Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\nX 0\n"), nichtVerfuegbar);
  EXPECT_EQ(Kern::version(), "phasenhof-core 0.9.0-beta (2026-11-17)");
  EXPECT_EQ(Kern::qasm("OPENQASM 2.0;\nqreg q[2];\ncx q[0],q[1];\n")["program"], "CX 0 1");
}

}  // namespace
