// The Pro model's analyses of stored runs on the real library: ⟨Z⟩ per qubit, Pauli products and states,
// their one-at-a-time rule with runs, and answers for runs that are gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "kern/kern.h"
#include "plattform/ansage.h"
#include "profi/fortschritt.h"
#include "profi/profi.h"
#include "profi/profi_fehler.h"
#include "profi/profi_testhilfe.h"
#include "profi/verlauf_ablage.h"

namespace {

using profi_test::pumpen;
using profi_test::warteBis;

// Real services that write down every expectation job and can fail one product.
struct Protokoll {
  std::shared_ptr<std::mutex> m = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> produkte = std::make_shared<std::vector<std::string>>();
  std::string fehlschlag;  // this product throws

  ProfiDienste dienste() const {
    ProfiDienste d = ProfiDienste::echt();
    d.erwartung = [m = m, produkte = produkte, fehlschlag = fehlschlag, echt = d.erwartung](
                      const Lauf& lauf, std::string_view produkt) {
      {
        std::lock_guard halt(*m);
        produkte->emplace_back(produkt);
      }
      if (produkt == fehlschlag) throw ProfiFehler("Der zweite Auftrag ging schief.", 4);
      return echt(lauf, produkt);
    };
    return d;
  }
  std::vector<std::string> liste() const {
    std::lock_guard halt(*m);
    return *produkte;
  }
};

struct ProfiNebenher : profi_test::Bank {
  // A finished run of `text` in the history, selected.
  const Lauf& gerechnet(Profi& p, const std::string& text) {
    p.setzen(text, ProgrammFormat::eigen, "t", std::nullopt);
    p.rechnen();
    EXPECT_TRUE(fertig());
    EXPECT_FALSE(p.meldung()) << p.meldung().value_or("");
    return p.verlauf().front();
  }
};

TEST_F(ProfiNebenher, ZPerQubitIsOneJobPerQubitInOrder) {
  Protokoll protokoll;
  Profi& p = neu(protokoll.dienste());
  const Lauf lauf = gerechnet(p, "QUBITS 3\nX 1\n");
  // The answer is in the history before laeuft turns false.
  std::optional<std::vector<double>> beimEnde;
  p.signal_laeuft_changed().connect([&] {
    if (!p.laeuft()) beimEnde = p.verlauf().front().zJeQubit;
  });
  p.zJeQubit(lauf);
  EXPECT_TRUE(p.laeuft());
  ASSERT_TRUE(fertig());
  EXPECT_EQ(protokoll.liste(), (std::vector<std::string>{"Z0", "Z1", "Z2"}));
  const std::vector<double> erwartet = {1, -1, 1};
  ASSERT_TRUE(p.verlauf().front().zJeQubit);
  EXPECT_EQ(*p.verlauf().front().zJeQubit, erwartet);
  EXPECT_EQ(beimEnde, erwartet);
  EXPECT_FALSE(p.ergebnisMeldung());
  // Stored: a restart shows it.
  Profi& wieder = neu();
  ASSERT_EQ(wieder.verlauf().size(), 1u);
  EXPECT_EQ(wieder.verlauf().front().zJeQubit, erwartet);
}

TEST_F(ProfiNebenher, AFailingQubitJobStoresNothing) {
  Protokoll protokoll;
  protokoll.fehlschlag = "Z1";
  Profi& p = neu(protokoll.dienste());
  const Lauf lauf = gerechnet(p, "QUBITS 3\nX 1\n");
  p.melden("Editor", false);
  p.zJeQubit(lauf);
  ASSERT_TRUE(fertig());
  EXPECT_EQ(protokoll.liste(), (std::vector<std::string>{"Z0", "Z1"}));
  EXPECT_FALSE(p.verlauf().front().zJeQubit);
  EXPECT_EQ(p.ergebnisMeldung(), "Der zweite Auftrag ging schief.");
  EXPECT_EQ(plattform::letzteAnsage(), "Der zweite Auftrag ging schief.");
  // The editor's message and line stay as they were.
  EXPECT_EQ(p.meldung(), "Editor");
  EXPECT_FALSE(p.fehlerZeile());
}

TEST_F(ProfiNebenher, ProductsAppendAndStatesReplace) {
  Profi& p = neu();
  const Lauf lauf = gerechnet(p, "QUBITS 2\nH 0\nCX 0 1\n");
  p.produkt(lauf, "Z0 Z1");
  ASSERT_TRUE(fertig());
  p.produkt(lauf, "z0 z1");
  ASSERT_TRUE(fertig());
  const Lauf& jetzt = p.verlauf().front();
  ASSERT_EQ(jetzt.erwartungen.size(), 2u);
  EXPECT_EQ(jetzt.erwartungen[0].pauli, jetzt.erwartungen[1].pauli);
  EXPECT_NE(jetzt.erwartungen[0].id, jetzt.erwartungen[1].id);
  EXPECT_NEAR(jetzt.erwartungen[0].wert, 1.0, 1e-12);
  p.zustand(lauf);
  ASSERT_TRUE(fertig());
  ASSERT_TRUE(p.verlauf().front().zustand);
  EXPECT_EQ(p.verlauf().front().zustand->size(), 2u);
  // A malformed product: the calculator's text, nothing appended.
  p.produkt(lauf, "Q7");
  ASSERT_TRUE(fertig());
  EXPECT_TRUE(p.ergebnisMeldung());
  EXPECT_EQ(p.verlauf().front().erwartungen.size(), 2u);
  // The next analysis clears it.
  p.zustand(lauf);
  EXPECT_FALSE(p.ergebnisMeldung());
  ASSERT_TRUE(fertig());
  // A restart keeps all of it.
  Profi& wieder = neu();
  EXPECT_EQ(wieder.verlauf().front().erwartungen.size(), 2u);
  EXPECT_TRUE(wieder.verlauf().front().zustand);
}

TEST_F(ProfiNebenher, ARunDeletedDuringItsAnalysisDropsTheAnswer) {
  struct Tor {
    std::mutex m;
    std::condition_variable cv;
    bool offen = false;
    bool drin = false;
  };
  auto tor = std::make_shared<Tor>();
  ProfiDienste d = ProfiDienste::echt();
  d.zustand = [tor, echt = d.zustand](const Lauf& lauf) {
    std::unique_lock halt(tor->m);
    tor->drin = true;
    tor->cv.notify_all();
    tor->cv.wait(halt, [&] { return tor->offen; });
    return echt(lauf);
  };
  Profi& p = neu(d);
  const Lauf lauf = gerechnet(p, "QUBITS 2\nH 0\n");
  p.zustand(lauf);
  {
    std::unique_lock halt(tor->m);
    tor->cv.wait(halt, [&] { return tor->drin; });
  }
  p.entfernen({lauf.id});
  {
    std::lock_guard halt(tor->m);
    tor->offen = true;
  }
  tor->cv.notify_all();
  ASSERT_TRUE(fertig());
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_FALSE(p.ergebnisMeldung());
  EXPECT_TRUE(VerlaufAblage::laden().empty());
}

// Services whose first expectation or state job waits until the test lets it go and then goes to the real
// library, as the work's own job: a job the person stops while it runs. Every job is written down with
// how it ended ("Z0: fertig", "Z0: Abgebrochen.").
class Angehalten {
 public:
  ProfiDienste dienste() const {
    ProfiDienste d = ProfiDienste::echt();
    d.erwartung = [lage = lage_, echt = d.erwartung](const Lauf& lauf, std::string_view produkt) {
      return job<Erwartung>(*lage, std::string(produkt), [&] { return echt(lauf, produkt); });
    };
    d.zustand = [lage = lage_, echt = d.zustand](const Lauf& lauf) {
      return job<std::vector<Amplitude>>(*lage, "Zustand", [&] { return echt(lauf); });
    };
    return d;
  }
  // Whether the first job has come (within a minute).
  bool drin() const {
    std::unique_lock halt(lage_->m);
    return lage_->cv.wait_for(halt, std::chrono::minutes(1), [&] { return lage_->drin; });
  }
  void oeffnen() const {
    {
      std::lock_guard halt(lage_->m);
      lage_->offen = true;
    }
    lage_->cv.notify_all();
  }
  std::vector<std::string> jobs() const {
    std::lock_guard halt(lage_->m);
    return lage_->jobs;
  }

 private:
  struct Lage {
    std::mutex m;
    std::condition_variable cv;
    bool drin = false, offen = false;
    std::vector<std::string> jobs;
  };

  template <typename T>
  static T job(Lage& l, const std::string& name, const std::function<T()>& echt) {
    {
      std::unique_lock halt(l.m);
      l.drin = true;
      l.cv.notify_all();
      l.cv.wait(halt, [&] { return l.offen; });
    }
    try {
      T antwort = echt();
      std::lock_guard halt(l.m);
      l.jobs.push_back(name + ": fertig");
      return antwort;
    } catch (const ProfiFehler& f) {
      std::lock_guard halt(l.m);
      l.jobs.push_back(name + ": " + f.text);
      throw;
    }
  }

  std::shared_ptr<Lage> lage_ = std::make_shared<Lage>();
};

// "Abbrechen" and the deletion of everything stored stop an analysis as they stop a run: the job under way
// answers cancelled and no later job starts. Cancelled, the results pane says so and the run stays as it
// was; deleted, nothing of the analysis is shown, stored or announced, and the window is idle again.
TEST_F(ProfiNebenher, CancellingOrDeletingEverythingStopsAnAnalysis) {
  struct Analyse {
    const char* name;
    std::function<void(Profi&, const Lauf&)> starten;
    std::vector<std::string> jobs;  // with the cancel
  };
  const Analyse analysen[] = {
      {"⟨Z⟩ je Qubit", [](Profi& p, const Lauf& l) { p.zJeQubit(l); }, {"Z0: Abgebrochen."}},
      {"Pauli-Produkt", [](Profi& p, const Lauf& l) { p.produkt(l, "Z0 Z1"); }, {"Z0 Z1: Abgebrochen."}},
      {"Zustand", [](Profi& p, const Lauf& l) { p.zustand(l); }, {"Zustand: Abgebrochen."}},
  };
  for (const Analyse& a : analysen) {
    for (const bool loeschen : {false, true}) {
      SCOPED_TRACE(std::string(a.name) + (loeschen ? ", Gelöscht" : ", Abbrechen"));
      Angehalten angehalten;
      VerlaufAblage::allesLoeschen();
      Profi& p = neu(angehalten.dienste());
      const Lauf lauf = gerechnet(p, "QUBITS 3\nH 0\nCX 0 1\n");
      a.starten(p, lauf);
      ASSERT_TRUE(angehalten.drin()) << "the analysis did not begin";
      plattform::ansagen("");
      if (loeschen) {
        VerlaufAblage::allesLoeschen();
        p.allesVergessen();
      } else {
        p.abbrechen();
      }
      angehalten.oeffnen();
      ASSERT_TRUE(fertig()) << "the analysis did not end";
      EXPECT_EQ(angehalten.jobs(), a.jobs);
      EXPECT_FALSE(p.meldung());
      if (loeschen) {
        EXPECT_TRUE(p.verlauf().empty());
        EXPECT_FALSE(p.ergebnisMeldung());
        EXPECT_EQ(plattform::letzteAnsage(), "");
        EXPECT_TRUE(VerlaufAblage::laden().empty());
      } else {
        EXPECT_EQ(p.ergebnisMeldung(), "Abgebrochen.");
        EXPECT_EQ(plattform::letzteAnsage(), "Abgebrochen.");
        ASSERT_EQ(p.verlauf().size(), 1u);
        EXPECT_EQ(p.verlauf().front(), lauf);
        const std::vector<Lauf> gesichert = VerlaufAblage::laden();
        ASSERT_EQ(gesichert.size(), 1u);
        EXPECT_FALSE(gesichert.front().zJeQubit);
        EXPECT_TRUE(gesichert.front().erwartungen.empty());
        EXPECT_FALSE(gesichert.front().zustand);
      }
    }
  }
}

TEST_F(ProfiNebenher, NothingStartsWhileARunComputes) {
  Protokoll protokoll;
  Profi& p = neu(protokoll.dienste());
  const Lauf lauf = gerechnet(p, "QUBITS 2\nH 0\n");
  // A run without instructions leaves the progress at 0, so a rise shows that the long run has begun.
  Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
  profi_test::langerLauf(p, "lang");
  p.rechnen();
  bool danach = false;
  p.zJeQubit(lauf);
  p.nebenher([] {}, [&] { danach = true; });
  // Cancelled once the library reports progress (a cancel before the run begins in the library is lost).
  ASSERT_TRUE(warteBis([&] { return Fortschritt::shared().wert() > 0 || !p.laeuft(); }));
  p.abbrechen();
  ASSERT_TRUE(fertig());
  pumpen(200);
  EXPECT_TRUE(protokoll.liste().empty());
  EXPECT_FALSE(danach);
  EXPECT_FALSE(p.ergebnisMeldung());
  EXPECT_EQ(p.meldung(), "Abgebrochen.");
}

TEST_F(ProfiNebenher, WorkErrorsBecomeTheResultsMessage) {
  Profi& p = neu();
  struct Fall {
    std::function<void()> arbeit;
    std::optional<std::string> meldung;
  };
  const Fall faelle[] = {
      {[] { throw ProfiFehler("Eigener Text.", 3); }, "Eigener Text."},
      {[] { throw std::runtime_error("anderer Fehler"); }, "anderer Fehler"},
      {[] {}, std::nullopt},
  };
  for (const Fall& f : faelle) {
    bool danach = false;
    Fortschritt::shared().setzeWert(0.5);
    p.nebenher(f.arbeit, [&] { danach = true; });
    EXPECT_EQ(Fortschritt::shared().wert(), 0.0);
    ASSERT_TRUE(fertig());
    pumpen(20);
    EXPECT_EQ(p.ergebnisMeldung(), f.meldung);
    EXPECT_EQ(danach, !f.meldung);
    EXPECT_FALSE(p.fehlerZeile());
  }
}

}  // namespace
