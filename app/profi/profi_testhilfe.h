// The Pro model's test bench: temporary XDG folders, a settings file there, models on them, waiting while
// the real GLib main loop runs, and a run long enough to be cancelled.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plattform/hauptschleife_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"
#include "plattform/vorgaben.h"
#include "profi/profi.h"

namespace profi_test {

// Runs the default main context until `bedingung` holds or `ms` have passed; answers whether it holds.
inline bool warteBis(const std::function<bool()>& bedingung, int ms = 60000) {
  return plattform::warteBis(bedingung, ms);
}

using plattform::pumpen;

// Each test on fresh XDG folders; `neu` makes a model on them (a second one is a restart).
struct Bank : ::testing::Test {
  void SetUp() override {
    std::string muster = (std::filesystem::temp_directory_path() / "phasenhof-profi.XXXXXX").string();
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    ort = muster;
    setenv("XDG_DATA_HOME", (ort / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (ort / "config").c_str(), 1);
    vorgaben = std::make_unique<plattform::Vorgaben>(ort / "config" / "phasenhof" / "vorgaben.ini");
  }
  void TearDown() override {
    // The model first: its pending work must not outlive the settings it writes to.
    profi.reset();
    vorgaben.reset();
    if (!ort.empty()) plattform::testhilfe::wegraeumen(ort);
  }

  // A model on this test's folders (and a fresh read of the settings file, as at a new start).
  Profi& neu(ProfiDienste dienste = ProfiDienste::echt()) {
    profi.reset();
    vorgaben = std::make_unique<plattform::Vorgaben>(ort / "config" / "phasenhof" / "vorgaben.ini");
    profi = std::make_unique<Profi>(*vorgaben, std::move(dienste));
    return *profi;
  }

  // Waits until no computation runs.
  bool fertig(int ms = 120000) {
    return warteBis([&] { return !profi->laeuft(); }, ms);
  }

  std::filesystem::path ort;
  std::unique_ptr<plattform::Vorgaben> vorgaben;
  std::unique_ptr<Profi> profi;
};

// Puts into the editor of `p` a run that outlasts the way to its cancel on any machine: the reset after the
// first layer makes every shot a pass of its own on one thread, so the most shots the window offers keep
// the library busy for many seconds even on a quiet fast machine (and stay well inside its work limit on a
// slow one), while each shot is short and a cancel is answered at once. (A dense program of a few seconds
// may end on a quiet machine before the cancel comes.)
inline void langerLauf(Profi& p, const std::string& titel) {
  std::string text = "QUBITS 10\n";
  for (int q = 0; q < 10; ++q)
    text += "RX " + std::to_string(q) + " 0.3\nCX " + std::to_string(q) + " " + std::to_string((q + 1) % 10) + "\n";
  text += "RESET 0\n";
  for (int q = 0; q < 10; ++q) text += "RX " + std::to_string(q) + " 0.2\n";
  p.setzen(text, ProgrammFormat::eigen, titel, std::nullopt);
  Einstellungen viele = p.einstellungen();
  viele.schuesse = 1048576;
  p.setzeEinstellungen(viele);
}

}  // namespace profi_test
