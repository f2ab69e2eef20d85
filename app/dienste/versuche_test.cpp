/*
 * Tests the path of an experiment from request to result: cleaning requests, turning notation into
 * lines, checking questions, and building programs and reading replies. Most tests walk a table
 * whose rows hold an input and either the expected result or the refusal text, with abgelehnt
 * turning a thrown refusal into a string. Where a kernel is needed, falsch::setzen lays down the
 * reply before the call and falsch::letztesProgramm shows the program text that was sent. Results
 * are compared as dumped JSON, whose object keys come out sorted, so expected strings must list
 * their keys alphabetically.
 */
#include "dienste/versuche.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dienste/falscher_kern_testhilfe.h"

using nlohmann::json;

namespace {

// The refusal text of a call, or "" when it succeeds.
template <typename F>
std::string abgelehnt(F&& f) {
  // Only VersuchFehler counts as a refusal; another exception passes through and fails the test
  // that made the call.
  try {
    f();
  } catch (const VersuchFehler& fehler) {
    return fehler.text;
  }
  return "";
}

// Covers the defaults, limits and tolerated mistakes of the presets. A member the preset does not
// use is still checked before it is dropped: flip refuses target 4, yet accepts target 3.0 and
// leaves it out of the result. An unknown member such as "farbe" refuses the whole request.
TEST(VersuchePruefen, TablePresets) {
  struct Fall {
    const char* anfrage;
    const char* sauber;   // the cleaned request, or the refusal text
  };
  // A wrong type mostly falls back to a default: searchQubits "8" becomes 6, backend 7 becomes
  // "auto" and b 0.5 becomes 1, but the phase "viel" is passed on as it stands. The target limit
  // follows the size: 12 search qubits take 4095 and refuse 4096, because 2^12 is 4096. In lock
  // mode the limit at 14 qubits is 9999, below the 16383 that 14 bits could hold. Whether a size
  // is offered depends on preset and purpose: suche takes 14 only as a lock and 8 only without it,
  // while grover passes both 8 and 20 as a lock.
  const std::vector<Fall> faelle = {
      {R"({"preset": "flip"})", R"({"backend":"auto","phase":180,"preset":"flip"})"},
      {R"({"preset": "flip", "target": 4})", "Ungültige Eingabe."},
      {R"({"preset": "flip", "target": 3.0, "a": 0, "b": 1.0})", R"({"backend":"auto","phase":180,"preset":"flip"})"},
      {R"({"preset": "flip", "farbe": 1})", "Nur die angebotenen Lernversuche sind erlaubt."},
      {R"({"preset": "Flip"})", "Wähle einen der angebotenen Lernversuche."},
      {R"({"preset": 3})", "Wähle einen der angebotenen Lernversuche."},
      {R"({})", "Wähle einen der angebotenen Lernversuche."},
      {R"({"preset": "teleport"})", "Wähle einen der angebotenen Lernversuche."},
      {R"({"preset": "suche", "searchQubits": 12, "target": 4095})",
       R"({"backend":"auto","phase":180,"preset":"suche","searchQubits":12,"target":4095})"},
      {R"({"preset": "suche", "searchQubits": 12, "target": 4096})", "Ungültige Eingabe."},
      {R"({"preset": "suche", "searchQubits": 14})", "Die Suche bietet 6, 8, 10 oder 12 Such-Qubits."},
      {R"({"preset": "suche", "searchQubits": 14, "purpose": "lock", "target": 9999, "lockProtocol": {"x": [1]}})",
       R"({"backend":"auto","lockProtocol":{"x":[1]},"phase":180,"preset":"suche","purpose":"lock","searchQubits":14,"target":9999})"},
      {R"({"preset": "suche", "searchQubits": 14, "purpose": "lock", "target": 10000})", "Ungültige Eingabe."},
      {R"({"preset": "suche", "searchQubits": 8, "purpose": "lock"})", "Die Suche bietet 6, 8, 10 oder 12 Such-Qubits."},
      {R"({"preset": "grover", "searchQubits": 8, "purpose": "lock", "target": 2})",
       R"({"backend":"auto","phase":180,"preset":"grover","purpose":"lock","searchQubits":8,"target":2})"},
      {R"({"preset": "grover", "searchQubits": 20, "purpose": "lock"})",
       R"({"backend":"auto","phase":180,"preset":"grover","purpose":"lock","searchQubits":20,"target":3})"},
      {R"({"preset": "suche", "searchQubits": "8"})", R"({"backend":"auto","phase":180,"preset":"suche","searchQubits":6,"target":3})"},
      {R"({"preset": "suche", "purpose": "schloss", "target": 63})", R"({"backend":"auto","phase":180,"preset":"suche","target":63})"},
      {R"({"preset": "coin", "phase": 360})", R"({"backend":"auto","phase":360,"preset":"coin"})"},
      {R"({"preset": "coin", "phase": -0.0})", R"({"backend":"auto","phase":-0.0,"preset":"coin"})"},
      {R"({"preset": "coin", "phase": 360.5})", "Ungültiger Winkel."},
      {R"({"preset": "coin", "phase": -1})", "Ungültiger Winkel."},
      {R"({"preset": "coin", "phase": "viel"})", R"({"backend":"auto","phase":"viel","preset":"coin"})"},
      {R"({"preset": "adder", "a": 0, "b": 1, "backend": "gpu"})", R"({"a":0,"b":1,"backend":"gpu","phase":180,"preset":"adder"})"},
      {R"({"preset": "adder", "a": 2})", "Ungültige Eingabe."},
      {R"({"preset": "adder", "b": 0.5})", R"({"a":1,"b":1,"backend":"auto","phase":180,"preset":"adder"})"},
      {R"({"preset": "grover", "target": -1})", "Ungültige Eingabe."},
      {R"({"preset": "grover", "target": 1e30})", "Ungültige Eingabe."},
      {R"({"preset": "bell", "backend": 7})", R"({"backend":"auto","phase":180,"preset":"bell"})"},
      {R"({"preset": "teilchenlabor"})", "Ungültige Einstellungen für das Teilchenlabor."},
  };
  for (const Fall& f : faelle) {
    // Names the request in a failure message, since every row shares the same assertion.
    SCOPED_TRACE(f.anfrage);
    json anfrage = json::parse(f.anfrage);
    std::string ergebnis;
    std::string text = abgelehnt([&] { ergebnis = Versuche::pruefen(anfrage).dump(); });
    // An empty text means the call succeeded, so the dumped result is compared; otherwise the
    // refusal is. A row that is refused by surprise thus shows its refusal text in the failure.
    EXPECT_EQ(text.empty() ? ergebnis : text, f.sauber);
  }
}

// Circuits are cleaned by other rules than the table presets: the backend comes out as "cpu", the
// phase as 0, and an unknown member such as "extra" is dropped instead of refused. The program
// stays in its notation; it is checked here but not yet turned into lines.
TEST(VersuchePruefen, Circuits) {
  struct Fall {
    const char* anfrage;
    const char* sauber;
  };
  // A whole number written as 2.0 becomes 2, while 2.5 is refused as an invalid circuit. The huge
  // 1e300 gets the text about 1 to 60 qubits instead, so it must count as a whole number out of
  // range. A "reference" of false still yields "aer". A question that is plain text is dropped,
  // but an object is checked against the qubit count: with two qubits "01" passes, losing its
  // extra "x", and "0" is refused.
  const std::vector<Fall> faelle = {
      {R"({"preset": "circuit", "qubits": 2, "program": "H0.CX0-1", "extra": 1})",
       R"({"backend":"cpu","phase":0,"preset":"circuit","program":"H0.CX0-1","qubits":2})"},
      {R"({"preset": "circuit", "qubits": 2.0, "program": "H0", "reference": false})",
       R"({"backend":"cpu","phase":0,"preset":"circuit","program":"H0","qubits":2,"reference":"aer"})"},
      {R"({"preset": "circuit", "qubits": 2.5, "program": "H0"})", "Ungültige Schaltung."},
      {R"({"preset": "circuit", "qubits": 2})", "Ungültige Schaltung."},
      {R"({"preset": "circuit", "qubits": 1e300, "program": "H0"})", "Eigene Schaltungen haben 1 bis 60 Qubits."},
      {R"({"preset": "circuit", "qubits": 2, "program": "H0", "frage": {"art": "amplitude", "bits": "01", "x": 1}})",
       R"({"backend":"cpu","frage":{"art":"amplitude","bits":"01"},"phase":0,"preset":"circuit","program":"H0","qubits":2})"},
      {R"({"preset": "circuit", "qubits": 2, "program": "H0", "frage": "amplitude"})",
       R"({"backend":"cpu","phase":0,"preset":"circuit","program":"H0","qubits":2})"},
      {R"({"preset": "circuit", "qubits": 2, "program": "H0", "frage": {"art": "amplitude", "bits": "0"}})",
       "Die Frage nach einer Amplitude braucht ein Ergebnis aus 0 und 1 für jedes Qubit."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.anfrage);
    std::string ergebnis;
    std::string text = abgelehnt([&] { ergebnis = Versuche::pruefen(json::parse(f.anfrage)).dump(); });
    EXPECT_EQ(text.empty() ? ergebnis : text, f.sauber);
  }
  // A megabyte of notation is refused at once.
  json gross = {{"preset", "circuit"}, {"qubits", 2}, {"program", std::string(1 << 20, 'H')}};
  EXPECT_EQ(abgelehnt([&] { Versuche::pruefen(gross); }), "Ungültige Schaltung.");
}

// Calls spielwiese directly, so the refusals here come from its own checks and not from the
// cleaning of a request.
TEST(Spielwiese, NotationToLines) {
  struct Fall {
    int64_t qubits;
    std::string notation;
    std::vector<std::string> zeilen;
    // Null means the notation must be accepted and give exactly zeilen.
    const char* fehler;
  };
  const char* baustein = "Ungültiger Baustein in der Schaltung.";
  const char* drehung = "Drehungen brauchen einen Winkel von 0 bis 360 Grad, andere Bausteine keinen.";
  // One step and 24 empty ones make 25, one over the limit, although there is only a single block.
  std::string fuenfundzwanzig = "H0";
  for (int i = 0; i < 24; ++i) fuenfundzwanzig += "._";
  std::string dreihundertEins;
  for (int i = 0; i < 301; ++i) {
    // Every 13th block opens a new step, so each step uses qubits 0 to 12 at most once. 301 blocks
    // fill 23 steps and put two blocks in a 24th, which keeps to the step limit and leaves only
    // the limit of 300 blocks to refuse the circuit.
    if (i) dreihundertEins.append(i % 13 ? "," : ".");
    dreihundertEins.append("X").append(std::to_string(i % 13));
  }
  // The refused rows each aim at one rule. "H0\n\n" loses only one line end and keeps the other,
  // while the row with mixed line ends passes because each block has just one of its own.
  // "RX0@0360" fails as a block, since the leading 0 is already the whole number and "360" is left
  // over, but "RX0@361" parses and only then fails on the angle, hence the different text. "CX0"
  // names a known gate with too few qubits, "H2" a qubit beyond the two available.
  const std::vector<Fall> faelle = {
      {2, "H0.CX0-1", {"H 0", "CX 0 1"}, nullptr},
      {2, "H0,X1._.SWAP1-0", {"H 0", "X 1", "SWAP 1 0"}, nullptr},
      {2, "RY1@90", {"RY 1 1.5707963267948966"}, nullptr},
      {2, "RZ0@0", {"RZ 0 0"}, nullptr},
      {2, "RX0@180", {"RX 0 3.1415926535897931"}, nullptr},
      {2, "RX0@360", {"RX 0 6.2831853071795862"}, nullptr},
      {3, "CCX0-1-2.H0.H0", {"CCX 0 1 2", "H 0", "H 0"}, nullptr},
      {60, "H59", {"H 59"}, nullptr},
      {2, "H0\n", {"H 0"}, nullptr},
      {2, "H0\r\n.X1\r,H0\v.Z1\f", {"H 0", "X 1", "H 0", "Z 1"}, nullptr},
      {0, "H0", {}, "Eigene Schaltungen haben 1 bis 60 Qubits."},
      {61, "H0", {}, "Eigene Schaltungen haben 1 bis 60 Qubits."},
      {2, "", {}, "Ungültige Schaltung."},
      {2, "H0.X\xc3\xa4", {}, "Ungültige Schaltung."},
      {2, std::string(3601, '_'), {}, "Ungültige Schaltung."},
      {2, "H0, X1", {}, baustein},
      {2, "H0,H0", {}, baustein},
      {2, "CX1-1", {}, baustein},
      {2, "CX0", {}, baustein},
      {2, "H2", {}, baustein},
      {2, "H00", {}, baustein},
      {2, "Y0", {}, baustein},
      {2, "H0.", {}, baustein},
      {2, "h0", {}, baustein},
      {2, "H0\n\n", {}, baustein},
      {2, "H0\nX1", {}, baustein},
      {2, "HADAM0", {}, baustein},
      {2, "RX0@0360", {}, baustein},
      {2, "X0@90", {}, drehung},
      {2, "RX0", {}, drehung},
      {2, "RX0@361", {}, drehung},
      {2, fuenfundzwanzig, {}, "Höchstens 24 Schritte."},
      {2, "_", {}, "Eine Schaltung braucht 1 bis 300 Bausteine."},
      {13, dreihundertEins, {}, "Eine Schaltung braucht 1 bis 300 Bausteine."},
  };
  for (const Fall& f : faelle) {
    // Cut to 40 characters so that the row of 3601 underscores does not flood the failure message.
    SCOPED_TRACE(f.notation.substr(0, 40));
    std::vector<std::string> zeilen;
    std::string text = abgelehnt([&] { zeilen = Versuche::spielwiese(f.qubits, f.notation); });
    // Success is "" from abgelehnt, so a null fehler has to be turned into "" before comparing.
    EXPECT_EQ(text, f.fehler ? f.fehler : "");
    // Checked for refused rows too: the throw comes before the assignment, so zeilen stays empty
    // and matches the {} in the row.
    EXPECT_EQ(zeilen, f.zeilen);
  }
  // CR LF counts as one character: "H0" and 1800 pairs are 1802 characters (3602 bytes), so the block
  // itself is what is refused.
  std::string paare = "H0";
  for (int i = 0; i < 1800; ++i) paare += "\r\n";
  // Getting the text about a block proves that the length check let the notation through. The
  // block fails because lesen removes one line end and 1799 pairs remain.
  EXPECT_EQ(abgelehnt([&] { Versuche::spielwiese(2, paare); }), baustein);
}

// Every row is asked of a circuit with three qubits, so bits must be three characters long and
// open qubits must lie between 0 and 2.
TEST(Spielwiese, Questions) {
  struct Fall {
    const char* frage;
    const char* sauber;
  };
  const char* block = "Ein Block braucht 1 bis 10 offene Qubits und feste Bits mit '-' an den offenen Qubits.";
  const char* amplitude = "Die Frage nach einer Amplitude braucht ein Ergebnis aus 0 und 1 für jedes Qubit.";
  // An amplitude takes only 0 and 1, so "0-1" is refused there, while a block allows '-' as well.
  // The "anzahl" in the accepted block row shows that members foreign to the kind of question are
  // dropped. For antworten both sides of the range are tried: 8 passes, 0 and 9 do not. An unknown
  // kind and a missing one share the same refusal.
  const std::vector<Fall> faelle = {
      {R"({"art": "amplitude", "bits": "010"})", R"({"art":"amplitude","bits":"010"})"},
      {R"({"art": "amplitude", "bits": "01"})", amplitude},
      {R"({"art": "amplitude", "bits": "0-1"})", amplitude},
      {R"({"art": "block", "offen": [0, 2], "bits": "-1-", "anzahl": 3})", R"({"art":"block","bits":"-1-","offen":[0,2]})"},
      {R"({"art": "block", "offen": [0, 0], "bits": "-1-"})", block},
      {R"({"art": "block", "offen": [3], "bits": "-1-"})", block},
      {R"({"art": "block", "offen": [], "bits": "-1-"})", block},
      {R"({"art": "block", "offen": [0,1,2,0,1,2,0,1,2,0,1], "bits": "---"})", block},
      {R"({"art": "block", "offen": [0], "bits": "--"})", block},
      // The bits go into the program's header: only 0, 1 and '-'; the open qubits only integers.
      {R"({"art": "block", "offen": [0], "bits": "-\n1"})", block},
      {R"({"art": "block", "offen": [0], "bits": "- 1"})", block},
      {R"({"art": "block", "offen": [0], "bits": "-x1"})", block},
      {R"({"art": "block", "offen": ["0"], "bits": "-11"})", block},
      {R"({"art": "block", "offen": [0.5], "bits": "-11"})", block},
      {R"({"art": "antworten", "anzahl": 8})", R"({"anzahl":8,"art":"antworten"})"},
      {R"({"art": "antworten", "anzahl": 0})", "Das Netz liefert 1 bis 8 exakte Antworten."},
      {R"({"art": "antworten", "anzahl": 9})", "Das Netz liefert 1 bis 8 exakte Antworten."},
      {R"({"art": "zustand"})", "Fragen an das Netz: amplitude, block oder antworten."},
      {R"({})", "Fragen an das Netz: amplitude, block oder antworten."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.frage);
    std::string ergebnis;
    std::string text = abgelehnt([&] { ergebnis = Versuche::frage(3, json::parse(f.frage)).dump(); });
    EXPECT_EQ(text.empty() ? ergebnis : text, f.sauber);
  }
  // Eleven distinct open qubits on a wide circuit.
  json elf = {{"art", "block"}, {"offen", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {"bits", std::string(12, '-')}};
  EXPECT_EQ(abgelehnt([&] { Versuche::frage(12, elf); }), block);
}

// Follows a question through netz in both directions: the header line sent to the kernel, and the
// reply as it comes back to the caller.
TEST(Spielwiese, NetworkHeadersAndReplies) {
  Kern::Tor& kern = falsch::tor();
  struct Fall {
    int64_t n;
    const char* frage;
    const char* antwort;
    // Null marks a row that must be refused; ergebnis then holds the refusal text and the program
    // is not compared.
    const char* kopf;
    const char* ergebnis;  // "ergebnis" of the result, or the refusal
  };
  // Bit strings are reversed on the way out and again on the way back. The question "-10" is sent
  // as "01-", and the reply "01-" returns as "-10"; likewise the answer "0011" returns as "1100".
  // The open qubits 0,2 keep their numbers. The second number in the header is the count of
  // answers for antworten and 1 for the other kinds. Reply entries that do not fit four qubits,
  // here "01" and 3, are left out, and a reply without bits gives "". A refusal without a text of
  // its own is reported as "zu tief".
  const std::vector<Fall> faelle = {
      {3, R"({"art": "block", "offen": [0, 2], "bits": "-10"})", R"({"ergebnis": {"bits": "01-"}})",
       "PHASENHOF_CORE_V1 3 1 42 netz block 0,2 01-", R"({"bits":"-10"})"},
      {4, R"({"art": "antworten", "anzahl": 5})", R"({"ergebnis": {"antworten": ["0001", "0011"]}})",
       "PHASENHOF_CORE_V1 4 5 42 netz antworten", R"({"antworten":["1000","1100"]})"},
      {2, R"({"art": "amplitude", "bits": "01"})", R"({"ergebnis": {"re": 0.5}})",
       "PHASENHOF_CORE_V1 2 1 42 netz amplitude 10", R"({"bits":"","re":0.5})"},
      {4, R"({"art": "antworten", "anzahl": 2})", R"({"ergebnis": {"antworten": ["01", 3]}})",
       "PHASENHOF_CORE_V1 4 2 42 netz antworten", R"({"antworten":[]})"},
      {2, R"({"art": "amplitude", "bits": "01"})", R"({"error": "Cancelled"})", nullptr,
       "Der Rechenkern lehnte ab: Cancelled"},
      {2, R"({"art": "amplitude", "bits": "01"})", R"({"status": "refused"})", nullptr,
       "Das Netz lehnt diese Frage ab: zu tief"},
      {2, R"({"art": "amplitude", "bits": "01"})", R"({"status": "refused", "text": "zu breit"})", nullptr,
       "Das Netz lehnt diese Frage ab: zu breit"},
      {2, R"({"art": "amplitude", "bits": "01"})", "kein json", nullptr,
       "Der Rechenkern lehnte ab: Unerwartete Antwort des Rechenkerns"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.frage);
    // Has to come before the call, because the fake kernel answers with the reply set last.
    falsch::setzen(f.antwort);
    json ergebnis;
    std::string text = abgelehnt([&] { ergebnis = Versuche::netz(f.n, {"H 0", "CX 0 1"}, json::parse(f.frage), kern); });
    if (f.kopf) {
      // The program is the header followed by the gate lines in their given order, each ended by a
      // newline, the last one included.
      EXPECT_EQ(falsch::letztesProgramm(), std::string(f.kopf) + "\nH 0\nCX 0 1\n");
      EXPECT_EQ(text, "");
      EXPECT_EQ(ergebnis["ergebnis"].dump(), f.ergebnis);
    } else {
      EXPECT_EQ(text, f.ergebnis);
    }
  }
  // This reply carries times and accuracy, to check where each of them ends up in the result.
  falsch::setzen(R"({"ergebnis": {"bits": "1"}, "kosten": {"rechnung_s": 0.25, "suche_s": 0.5}, "total_seconds": 2, "genauigkeit": 1e-15})");
  json r = Versuche::netz(1, {"X 0"}, {{"art", "amplitude"}, {"bits", "1"}}, kern);
  // The two partial times are added up: 0.25 + 0.5 = 0.75.
  EXPECT_EQ(r["timing"]["core_compute"], 0.75);
  EXPECT_EQ(r["timing"]["total_inprocess"], 2);
  // The measured wall time differs from run to run, so only its type is checked here, and "timing"
  // is removed before the rest is compared as text.
  EXPECT_TRUE(r["timing"]["isolated_wall"].is_number());
  EXPECT_EQ(r["genauigkeit"], 1e-15);
  json ohne = r;
  ohne.erase("timing");
  // The question is repeated in the result, and "gates" is 1 because one line was passed in.
  EXPECT_EQ(ohne.dump(),
            R"({"device":"CPU","ergebnis":{"bits":"1"},"frage":{"art":"amplitude","bits":"1"},"gates":1,)"
            R"("genauigkeit":1e-15,"implementation":"phasenhof-core-v1","kosten":{"rechnung_s":0.25,"suche_s":0.5},)"
            R"("method":"netz","output":"netz","precision":"double","qubits":1})");
}

// Hands requests to ausfuehren without cleaning them first, so rows may leave out backend, phase
// or target, and even an unknown preset gets this far.
TEST(VersucheAusfuehren, ProgramsAndReplyFieldsWithAFakeLibrary) {
  Kern::Tor& kern = falsch::tor();
  struct Fall {
    const char* anfrage;
    const char* antwort;
    const char* programm;
    // Null means that only the program matters and the call must not be refused.
    const char* ergebnis;  // the result without "timing", or the refusal
  };
  // The adder's value keeps the first two characters of each outcome and adds up what falls
  // together: "101" with 1000 and "100" with 1048 become "10" with 2048. In the grover programs an
  // X surrounds the first CZ on each qubit whose bit in the target is 0: both qubits for target 0,
  // only qubit 0 for target 2. Counts that are no object, or no whole number such as 2048.5, give
  // an empty value. Device and method come from the reply when it names them, otherwise they are
  // "CPU" and "statevector".
  const std::vector<Fall> faelle = {
      {R"({"preset": "bell", "backend": "auto", "phase": 180})", R"({"counts": {"00": 1000, "11": 1048}, "compute_seconds": 0.5, "method": "dicht", "groups": 1})",
       "PHASENHOF_CORE_V1 2 2048 42 samples\nH 0\nCX 0 1\n",
       R"({"device":"CPU","gates":2,"groups":1,"implementation":"phasenhof-core-v1","method":"dicht","output":"samples","precision":"double","qubits":2,"shots":2048,"value":{"00":1000,"11":1048}})"},
      {R"({"preset": "adder", "a": 1, "b": 0})", R"({"counts": {"101": 1000, "100": 1048}})",
       "PHASENHOF_CORE_V1 3 2048 42 samples\nX 0\nCCX 0 1 2\nCX 0 1\n",
       R"({"device":"CPU","gates":3,"implementation":"phasenhof-core-v1","method":"statevector","output":"samples","precision":"double","qubits":3,"shots":2048,"value":{"10":2048}})"},
      {R"({"preset": "adder", "a": 0, "b": 0})", R"({"counts": {"000": 2048}})",
       "PHASENHOF_CORE_V1 3 2048 42 samples\nCCX 0 1 2\nCX 0 1\n", nullptr},
      {R"({"preset": "grover", "target": 0})", R"({"counts": {"00": 2048}})",
       "PHASENHOF_CORE_V1 2 2048 42 samples\nH 0\nH 1\nX 0\nX 1\nCZ 0 1\nX 0\nX 1\nH 0\nH 1\nX 0\nX 1\nCZ 0 1\nX 0\nX 1\nH 0\nH 1\n", nullptr},
      {R"({"preset": "grover", "target": 2})", R"({"counts": "viele"})",
       "PHASENHOF_CORE_V1 2 2048 42 samples\nH 0\nH 1\nX 0\nCZ 0 1\nX 0\nH 0\nH 1\nX 0\nX 1\nCZ 0 1\nX 0\nX 1\nH 0\nH 1\n",
       R"({"device":"CPU","gates":14,"implementation":"phasenhof-core-v1","method":"statevector","output":"samples","precision":"double","qubits":2,"shots":2048,"value":{}})"},
      {R"({"preset": "flip"})", R"({"counts": {"1": 2048.5}})", "PHASENHOF_CORE_V1 1 2048 42 samples\nX 0\n",
       R"({"device":"CPU","gates":1,"implementation":"phasenhof-core-v1","method":"statevector","output":"samples","precision":"double","qubits":1,"shots":2048,"value":{}})"},
      {R"({"preset": "suche", "searchQubits": 8, "target": 200})", R"({"counts": {"11001000": 2048}})",
       "PHASENHOF_CORE_V1 8 2048 42 grover 200 12\n", nullptr},
      {R"({"preset": "circuit", "qubits": 2, "program": "H0.CX0-1"})", R"({"device": "GPU"})",
       "PHASENHOF_CORE_V1 2 2048 42 samples top 64\nH 0\nCX 0 1\n",
       R"({"device":"GPU","distinct":0,"gates":2,"implementation":"phasenhof-core-v1","method":"statevector","output":"samples","precision":"double","qubits":2,"rest":0,"shots":2048,"value":{}})"},
      {R"({"preset": "coin"})", R"({"error": "Cancelled"})", "PHASENHOF_CORE_V1 1 2048 42 samples\nH 0\n", "Abgebrochen."},
      {R"({"preset": "coin"})", R"({"error": "X"})", "PHASENHOF_CORE_V1 1 2048 42 samples\nH 0\n",
       "Der Rechenkern lehnte ab: X"},
      {R"({"preset": "zaubern"})", R"({})", nullptr, "Unbekannter Versuch."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.anfrage);
    falsch::setzen(f.antwort);
    json ergebnis;
    std::string text = abgelehnt([&] { ergebnis = Versuche::ausfuehren(json::parse(f.anfrage), kern); });
    // Compared for refused rows as well: the coin rows with an error show that the program was
    // sent first and the reply then refused, whereas "zaubern" must be refused before anything is
    // sent, which leaves the program empty.
    EXPECT_EQ(falsch::letztesProgramm(), f.programm ? f.programm : "");
    // A refused row is compared as plain text, a successful one as JSON. An unexpected refusal
    // also lands here and shows its text against the expected JSON.
    if (f.ergebnis && !text.empty()) {
      EXPECT_EQ(text, f.ergebnis);
    } else if (f.ergebnis) {
      json ohne = ergebnis;
      ohne.erase("timing");
      EXPECT_EQ(ohne.dump(), f.ergebnis);
    } else {
      EXPECT_EQ(text, "");
    }
  }
  falsch::setzen(R"({"counts": {}})");
  json bell = Versuche::ausfuehren(json::parse(R"({"preset": "bell"})"), kern);
  // A reply that names no times yields 0.0 instead of missing members; the wall time is measured
  // around the call and can only be bounded from below.
  EXPECT_EQ(bell["timing"]["core_compute"], 0.0);
  EXPECT_EQ(bell["timing"]["total_inprocess"], 0.0);
  EXPECT_GE(bell["timing"]["isolated_wall"].get<double>(), 0.0);
}

// The argument is the number of states, not of qubits. The expected rounds match pi/4 times the
// root of that number, rounded down: 6 qubits make 64 states, and 0.785 * 8 = 6.28 gives 6. For a
// single state the same sum would give 0, but 1 is expected.
TEST(VersucheAusfuehren, Rounds) {
  EXPECT_EQ(Versuche::runden(1), 1);
  std::vector<int64_t> runden;
  for (int m : {6, 8, 10, 12}) runden.push_back(Versuche::runden(std::ldexp(1.0, m)));
  EXPECT_EQ(runden, (std::vector<int64_t>{6, 12, 25, 50}));
  // The lock table stores its rounds as numbers, so this loop catches an entry that no longer
  // agrees with runden; the qubit count is printed to tell which one.
  for (const auto& schloss : Versuche::schloesser()) {
    EXPECT_EQ(Versuche::runden(std::ldexp(1.0, schloss.qubits)), schloss.runden) << schloss.qubits;
  }
}

TEST(VersucheAusfuehren, LockModeTimesTheClassicalSearchUpToAMillion) {
  Kern::Tor& kern = falsch::tor();
  falsch::setzen(R"({"counts": {}})");
  json zwanzig = Versuche::ausfuehren(json::parse(R"({"preset": "suche", "searchQubits": 20, "purpose": "lock", "target": 999999})"), kern);
  // The search is sent as a header alone, with the target and the rounds at its end. For 20 qubits
  // the root of the number of states is 1024, and pi/4 of that is 804 when rounded down.
  EXPECT_EQ(falsch::letztesProgramm(), "PHASENHOF_CORE_V1 20 2048 42 grover 999999 804\n");
  EXPECT_TRUE(zwanzig["timing"].contains("classical_search_wall"));
  json vierundzwanzig = Versuche::ausfuehren(json::parse(R"({"preset": "suche", "searchQubits": 24, "purpose": "lock", "target": 5})"), kern);
  EXPECT_EQ(falsch::letztesProgramm(), "PHASENHOF_CORE_V1 24 2048 42 grover 5 3216\n");
  // At 24 qubits the quantum search still runs, with 3216 rounds, but the classical comparison is
  // left out and so is its time.
  EXPECT_FALSE(vierundzwanzig["timing"].contains("classical_search_wall"));
  // The program has no gate lines to count, so the member is absent instead of being 0.
  EXPECT_FALSE(vierundzwanzig.contains("gates"));
}

}  // namespace
