// Decoding the library's replies: completed, cancelled, refused by an error or by a method, with the
// German text and the reasons callers act on.
#include "kern/antwort.h"

#include <gtest/gtest.h>

#include "kern/kern.h"

namespace Kern {
namespace {

using nlohmann::json;
using Art = Antwort::Art;

TEST(Antwort, DecodesEveryKindOfReply) {
  const struct {
    json antwort;
    Art art;
    const char* text;
    const char* deutsch;
    const char* code;
    Grund grund;
    bool verfahren = false;
  } faelle[] = {
      {json{{"counts", {{"00", 3}}}}, Art::fertig, "", "", "", Grund::sonst},
      {json::object(), Art::fertig, "", "", "", Grund::sonst},
      // An "error" that is no text is no error (the callers read such replies as answers).
      {json{{"error", 5}, {"counts", json::object()}}, Art::fertig, "", "", "", Grund::sonst},
      {json{{"error", "Cancelled"}}, Art::abgebrochen, "Cancelled", "Abgebrochen.", "", Grund::abgebrochen},
      {json{{"error", "Wire out of range"}}, Art::abgelehnt, "Wire out of range",
       "Ein Qubit liegt außerhalb von QUBITS n.", "", Grund::sonst},
      {json{{"error", "A connected group of qubits is wider than the simulator can hold"}}, Art::abgelehnt,
       "A connected group of qubits is wider than the simulator can hold",
       "Eine verbundene Gruppe von Qubits ist breiter, als der Rechenkern fassen kann.", "", Grund::zuBreit},
      {json{{"error", "Sector does not fit into memory"}}, Art::abgelehnt, "Sector does not fit into memory",
       "Der Teilraum passt nicht in den Speicher.", "", Grund::speicher},
      {json{{"error", "Not enough memory for the state"}}, Art::abgelehnt, "Not enough memory for the state",
       "Für den Zustand reicht der Speicher dieses Rechners nicht.", "", Grund::speicher},
      // A text only beginning like a known one is not that one.
      {json{{"error", "Cancelled twice"}}, Art::abgelehnt, "Cancelled twice", "Der Rechenkern meldet: Cancelled twice",
       "", Grund::sonst},
      {json{{"error", "Rechenkern nicht verfügbar"}}, Art::abgelehnt, "Rechenkern nicht verfügbar",
       "Rechenkern nicht verfügbar", "", Grund::sonst},
      {json{{"status", "refused"}, {"code", "netz_zu_tief"}, {"text", "Die Frage braucht etwa 90 s."}}, Art::abgelehnt,
       "Die Frage braucht etwa 90 s.", "Die Frage braucht etwa 90 s.", "netz_zu_tief", Grund::sonst, true},
      {json{{"status", "refused"}}, Art::abgelehnt, "", "", "", Grund::sonst, true},
      // An error wins over a refusal in the same reply.
      {json{{"status", "refused"}, {"error", "Cancelled"}}, Art::abgebrochen, "Cancelled", "Abgebrochen.", "",
       Grund::abgebrochen},
      {json{{"status", "ok"}, {"ergebnis", json::object()}}, Art::fertig, "", "", "", Grund::sonst},
      {json::array(), Art::abgelehnt, "Unerwartete Antwort des Rechenkerns", "Unerwartete Antwort des Rechenkerns", "",
       Grund::sonst},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.antwort.dump());
    const Antwort a = Antwort::aus(f.antwort);
    EXPECT_EQ(a.art, f.art);
    EXPECT_EQ(a.text, f.text);
    EXPECT_EQ(a.deutsch, f.deutsch);
    EXPECT_EQ(a.code, f.code);
    EXPECT_EQ(a.grund, f.grund);
    EXPECT_EQ(a.verfahren, f.verfahren);
    EXPECT_EQ(a.fertig(), f.art == Art::fertig);
    if (f.antwort.is_object()) {
      EXPECT_EQ(a.daten, f.antwort);
    }
  }
}

// A run the caller cancelled comes back cancelled, in German, through the real gateway.
TEST(Antwort, ACancelledRunOfTheRealGateway) {
  Auftraggeber wer;
  wer.abbrechen();
  const Fuer fuer(wer);
  Auftrag klein;
  klein.zeilen = {"X 0"};
  const Antwort ab = rechnen(klein);
  EXPECT_EQ(ab.art, Antwort::Art::abgebrochen);
  EXPECT_EQ(ab.deutsch, "Abgebrochen.");
}

}  // namespace
}  // namespace Kern
