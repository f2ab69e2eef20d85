/*
 * Checks the history list's texts and menus on runs made by hand, without a model or widgets. lauf
 * fills in just the fields the second line shows. The date test changes the process environment to
 * fix the time zone and to try locales, so it depends on the order of its steps.
 */
#include "profi/views/verlauf_modell.h"

#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

Lauf lauf(int64_t qubits, int64_t schuesse, std::optional<std::string> verfahren) {
  Lauf l;
  l.qubits = qubits;
  l.einstellungen.schuesse = schuesse;
  // Without a method the run has no record at all, which is not the same as an empty method: the
  // first shows a dash, the second nothing.
  if (verfahren) {
    l.weg = Rechenweg{};
    l.weg->verfahren = *verfahren;
  }
  return l;
}

TEST(VerlaufModell, ZweiteZeileInZweiSprachen) {
  auto de = Zahlform::aus("de_DE.UTF-8"), en = Zahlform::aus("en_US.UTF-8");
  struct Fall {
    Lauf l;
    // Only a reference, so de and en have to outlive the table.
    const Zahlform& f;
    const char* text;
  } faelle[] = {
      {lauf(3, 1048576, "statevector"), de, "3 Qubits · 1.048.576 Schüsse · statevector"},
      {lauf(3, 1048576, "statevector"), en, "3 Qubits · 1,048,576 Schüsse · statevector"},
      {lauf(2, 2048, std::nullopt), de, "2 Qubits · 2.048 Schüsse · –"},
      {lauf(1234, 999, "mps"), de, "1234 Qubits · 999 Schüsse · mps"},  // the qubit count is never grouped
      {lauf(0, 0, ""), en, "0 Qubits · 0 Schüsse · "},
  };
  for (const auto& f : faelle) EXPECT_EQ(verlauf_modell::zeile2(f.l, f.f), f.text);
}

TEST(VerlaufModell, KontextmenueFuerKeineEineUndZweiIds) {
  // Relies on each new Lauf having an id of its own. With equal ids the set of two would shrink to
  // one and offer the menu for a single run.
  std::vector<Lauf> verlauf = {lauf(1, 1, "a"), lauf(2, 2, "b")};
  // Flattens a menu into one string, with "!" after a destructive item and ";" after each, so one
  // comparison covers text, order and flag.
  auto text = [](const std::vector<verlauf_modell::Punkt>& p) {
    std::string t;
    for (const auto& x : p) t += x.text + (x.zerstoerend ? "!" : "") + ";";
    return t;
  };
  EXPECT_EQ(text(verlauf_modell::menue({}, verlauf)), "");
  EXPECT_EQ(text(verlauf_modell::menue({verlauf[1].id}, verlauf)), "In den Editor laden;Löschen!;");
  EXPECT_EQ(text(verlauf_modell::menue({plattform::Uuid::neu()}, verlauf)), "Löschen!;");  // run gone
  EXPECT_EQ(text(verlauf_modell::menue({verlauf[0].id, verlauf[1].id}, verlauf)), "2 Läufe löschen!;");
  // Compares addresses: the result must be the element in the vector, not a copy.
  EXPECT_EQ(verlauf_modell::zuLaden({verlauf[1].id}, verlauf), &verlauf[1]);
  EXPECT_EQ(verlauf_modell::zuLaden({verlauf[0].id, verlauf[1].id}, verlauf), nullptr);
  EXPECT_EQ(verlauf_modell::zuLaden({}, verlauf), nullptr);
}

// A locale that names no language (a fresh machine's C.UTF-8) writes the German date, not "12/12/26".
TEST(VerlaufModell, DatumNachDemGebietsschema) {
  // In UTC the 18:05 of the timestamp is also the local time; tzset makes the C library take up
  // the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  auto zeit = *plattform::leseIsoSekunden("2026-12-12T18:05:09Z");
  using plattform::Schreibweise;
  EXPECT_EQ(verlauf_modell::datum(zeit, Schreibweise::aus("de_DE.UTF-8")), "12.12.2026, 18:05");
  EXPECT_EQ(verlauf_modell::datum(zeit, Schreibweise::aus("en_US.UTF-8")), "12/12/2026, 18:05");
  for (const char* ort : {"C", "C.UTF-8", "POSIX"}) {
    EXPECT_EQ(verlauf_modell::datum(zeit, Schreibweise::aus(ort)), "12.12.2026, 18:05") << ort;
    // For the overload that uses the user's own form. LC_ALL outranks LANG and the other LC_
    // variables, so the machine's settings do not matter here.
    setenv("LC_ALL", ort, 1);
    EXPECT_EQ(verlauf_modell::datum(zeit), "12.12.2026, 18:05") << ort;
  }
  // Keeps the last locale tried from reaching tests that run later in the same process.
  unsetenv("LC_ALL");
}

}  // namespace
