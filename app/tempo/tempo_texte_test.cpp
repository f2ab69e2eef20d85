// The benchmark window's and the report files' texts.
#include "tempo/tempo_texte.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// A complete report whose values each serve a check: a time shortly before midnight UTC, a model
// holding both "/" and a comma, and chip and memory texts that can't be mistaken for fixed
// wording.
TempoBericht bericht() {
  TempoBericht b;
  b.datum = *plattform::leseIsoSekunden("2026-03-14T23:30:00Z");
  b.umfang = TempoUmfang::normal;
  b.mac = {{"modell", "Bastel/Kiste, 7"}, {"chip", "Rechenwerk"}, {"speicherGB", "23"}};
  b.vollstaendig = true;
  return b;
}

TEST(TempoTexte, MainViewLines) {
  const Gegner aer{"aer", "Qiskit Aer", "1", "/p", "exakt"};
  const Gegner qsim{"qsim", "qsim", "1", "/p", "einfach"};
  EXPECT_EQ(tempo_texte::laufZeile(TempoUmfang::normal, {aer, qsim}), "Normal · bis 24 Qubits · Qiskit Aer, qsim");
  EXPECT_EQ(tempo_texte::laufZeile(TempoUmfang::kurz, {}), "Kurz · bis 20 Qubits · nur unser Kern");
  EXPECT_EQ(tempo_texte::umfangZeile(TempoUmfang::gruendlich), "Gründlich · bis 28 Qubits");
  EXPECT_EQ(tempo_texte::dauer(TempoUmfang::kurz, false),
            "Nur der Kern: unter 1 Minute. Mit anderen Simulatoren: etwa 5 Minuten. Am besten mit Netzteil und ohne "
            "andere große Programme.");
  EXPECT_EQ(tempo_texte::dauer(TempoUmfang::normal, true),
            "Dauer: etwa 2 Minuten. Am besten mit Netzteil und ohne andere große Programme.");
  // Also pins that the first entry of arten() is Qiskit Aer, with a package name that differs from
  // its display name.
  EXPECT_EQ(tempo_texte::nichtGefunden(Gegner::arten()[0]), "Qiskit Aer: nicht gefunden");
  EXPECT_EQ(tempo_texte::pipZeile(Gegner::arten()[0]), "python3 -m pip install qiskit-aer");
  EXPECT_EQ(tempo_texte::gefragt({"/usr/bin/python3", "/heim/v/bin/python3"}),
            "Gefragt: /usr/bin/python3, /heim/v/bin/python3");
  EXPECT_EQ(tempo_texte::gefragt({}), "Kein Python gefunden, das sich fragen ließe.");
  // Only the difference between the two variants is checked; their wording may change freely.
  EXPECT_NE(tempo_texte::kopf(false), tempo_texte::kopf(true));
}

TEST(TempoTexte, ResultViewLines) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  TempoBericht b = bericht();
  // Date and time follow the user's style, so the comparison starts at the first " · ", behind
  // them.
  EXPECT_EQ(tempo_texte::ergebnisZeile(b).substr(tempo_texte::ergebnisZeile(b).find(" · ")),
            " · Normal · Rechenwerk · 23 GB");
  b.vollstaendig = false;
  b.mac.clear();
  const std::string z = tempo_texte::ergebnisZeile(b);
  // With the map cleared, chip and memory leave gaps while separators and "GB" stay; the cancelled
  // mark comes last.
  EXPECT_EQ(z.substr(z.find(" · ")), " · Normal ·  ·  GB · abgebrochen");

  TempoFall f;
  // Only the exact times are filled in: the row shows 1,25 s for them and "–" for the
  // single-precision time that was never measured.
  f.kernExakt = {1.0, 1.25};
  // The set flag turns the 300 seconds into "über 5 Minuten"; the entry below has no time at all,
  // so its message is shown instead.
  f.gegner["aer"] = Zeit{300.0, true, std::nullopt};
  f.gegner["qsim"] = Zeit{std::nullopt, false, "lief nicht durch"};
  // Kokkos is listed but has no entry in the case, so the expected row passes over it without a
  // gap.
  const std::vector<Gegner> gegner = {{"aer", "Qiskit Aer", "1", "/p", "exakt"}, {"kokkos", "Kokkos", "1", "/p", "exakt"},
                                      {"qsim", "qsim", "1", "/p", "einfach"}};
  EXPECT_EQ(tempo_texte::fallZeile(f, gegner),
            "Kern exakt 1,25 s · Kern einfach – · Qiskit Aer über 5 Minuten · qsim lief nicht durch");
  EXPECT_EQ(tempo_texte::fallZeile(f, {}), "Kern exakt 1,25 s · Kern einfach –");

  // 3 of 4 cases won, 1 over the limit, factor 12.5, which the sentence gives as 13. The first
  // line keeps the full name, while the sentence says just "Lightning".
  const Kachel k{{"lightning-einfach", "PennyLane Lightning, einfach", "0.38", "/p", "einfach"}, 3, 4, 1, 12.5};
  const auto zeilen = tempo_texte::kachelZeilen(k);
  EXPECT_EQ(zeilen[0], "PennyLane Lightning, einfach 0.38 · einfache Genauigkeit");
  EXPECT_EQ(zeilen[1], "Unser Kern ist bis zu 13-mal so schnell wie Lightning.");
  EXPECT_EQ(zeilen[2], "Schneller in 3 von 4 Schaltungen. Bei 1 Schaltungen brauchte er über 5 Minuten.");
  // Nothing counted: no comparison, said in words.
  EXPECT_EQ(tempo_texte::kachelZeilen(Kachel{k.gegner, 0, 0, 0, std::nullopt}),
            (std::array<std::string, 3>{"PennyLane Lightning, einfach 0.38 · einfache Genauigkeit",
                                        "Kein Vergleich mit Lightning möglich.",
                                        "Für keine Schaltung gibt es von beiden eine Zeit."}));
  // Every counted case over the competitor's limit: no factor to give, said in words.
  EXPECT_EQ(tempo_texte::kachelZeilen(Kachel{k.gegner, 2, 2, 2, std::nullopt})[1],
            "Kein Faktor möglich: Lightning brauchte jedes Mal über 5 Minuten.");
}

// A case's name in the window: cut after 48 characters (not bytes) with "…", the tooltip cut after 500.
TEST(TempoTexte, LongCaseNamesAreCutWithTheirTooltip) {
  std::string ae;
  // 60 characters in 120 bytes: the cut after 48 characters must fall at byte 96, which is the
  // substr(0, 96) expected below.
  for (int i = 0; i < 60; ++i) ae += "ä";
  struct Fall {
    std::string name, gezeigt, hilfe;
  };
  // The rows of 48 and 49 characters sit on either side of the name's limit. The last row, 3 MiB
  // long, passes both limits, so its tooltip ends in "…" too; the 49 and 60 character names fit
  // their tooltip whole.
  const Fall faelle[] = {
      {"QFT, 20 Qubits", "QFT, 20 Qubits", ""},
      {"", "", ""},
      {std::string(48, 'x'), std::string(48, 'x'), ""},
      {std::string(49, 'x'), std::string(48, 'x') + "…", std::string(49, 'x')},
      {ae, ae.substr(0, 96) + "…", ae},
      {std::string(3 << 20, 'W'), std::string(48, 'W') + "…", std::string(500, 'W') + "…"},
  };
  for (const Fall& f : faelle) {
    // The first 60 bytes are enough to tell which row failed, and for the umlaut row they end
    // between two characters.
    EXPECT_EQ(tempo_texte::fallName(f.name), f.gezeigt) << f.name.substr(0, 60);
    EXPECT_EQ(tempo_texte::fallHilfe(f.name), f.hilfe) << f.name.substr(0, 60);
  }
}

TEST(TempoTexte, FileNamesInUtcAndTheMailToTheMaker) {
  // Half past midnight in Berlin is still the day before in UTC.
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  TempoBericht b = bericht();
  // A name built from local time would say 2026-03-15 here. The "/" has become "-", while comma
  // and space stay.
  EXPECT_EQ(tempo_texte::dateiStamm(b), "Phasenhof-Tempo-2026-03-14-Bastel-Kiste, 7");
  b.mac.erase("modell");
  EXPECT_EQ(tempo_texte::dateiStamm(b), "Phasenhof-Tempo-2026-03-14-Mac");
  // An empty model (a machine without DMI, recorded before the processor stood in) is not known either.
  b.mac["modell"] = "";
  EXPECT_EQ(tempo_texte::dateiStamm(b), "Phasenhof-Tempo-2026-03-14-Mac");
  // The model is still present but empty at this point; after the erase below it is missing, and
  // the mail must read the same both times.
  EXPECT_EQ(tempo_texte::mailText(b),
            "Hallo Phasenhof-Gruppe,\n\nhier meine Tempo-Messung aus der App Phasenhof (Normal). Der Bericht hängt an.\n");
  b.mac.erase("modell");
  EXPECT_EQ(tempo_texte::mailText(b),
            "Hallo Phasenhof-Gruppe,\n\nhier meine Tempo-Messung aus der App Phasenhof (Normal). Der Bericht hängt an.\n");
  b.mac.erase("speicherGB");
  // The chip is still recorded, so only the memory leaves a gap; once the map is cleared, "Mac"
  // takes the chip's place.
  EXPECT_EQ(tempo_texte::mailBetreff(b), "Phasenhof Tempo-Messung: Rechenwerk,  GB");
  b.mac.clear();
  EXPECT_EQ(tempo_texte::mailBetreff(b), "Phasenhof Tempo-Messung: Mac,  GB");
  // A fresh report, since `b` has lost its entries by now. The "/" that dateiStamm replaces must
  // survive in the mail.
  EXPECT_EQ(tempo_texte::mailText(bericht()),
            "Hallo Phasenhof-Gruppe,\n\nhier meine Tempo-Messung aus der App Phasenhof (Normal, Bastel/Kiste, 7). Der "
            "Bericht hängt an.\n");
  // The address is written out here, not taken from marke, so a changed contact shows up as a
  // failure.
  EXPECT_EQ(tempo_texte::keinMailProgramm(),
            "Auf diesem Rechner ist kein Mail-Programm eingerichtet. Sichere den Bericht und schick ihn an "
            "kontakt@phasenhof.example.");
}

}  // namespace
