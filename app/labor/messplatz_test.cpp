/*
 * Exercises the station from its text protocol up to its start-up. Reply parsing is checked on its
 * own through tables of inputs and results. Whole exchanges then go through frage to a simulated
 * controller, and the traffic is read back with protokoll. Two tests hold a long exchange open in
 * a second thread and show that another exchange, or a request for the log, has to wait for it.
 * The rest covers starting with and without data files and the one instance a process shares.
 */
#include "labor/messplatz.h"

#include <atomic>
#include <cmath>
#include <future>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "labor/zuzazid_testhilfe.h"
#include "labor/zuzazid_fehler.h"

namespace {

using json = nlohmann::json;

std::shared_ptr<Messplatz> station(const std::filesystem::path& wurzel, double tempo) {
  Messplatz::Aufbau aufbau;
  aufbau.wurzel = wurzel;
  aufbau.tempo = tempo;
  aufbau.saat = 7;
  return Messplatz::erzeuge(aufbau);
}

// The placeholder matches no expected text in the table below, so a reply that is wrongly accepted
// shows up as a mismatch instead of passing unnoticed.
std::string fehlerVon(const std::string& antwort) {
  try {
    Messplatz::deuteAntwort(antwort);
  } catch (const ZuzazidFehler& f) {
    return f.text;
  }
  return "(kein Fehler)";
}

// Fields are separated by spaces and split at the first equals sign after any leading ones:
// "a=b=c" gives a the text "b=c", and "=x=1" still gives x. A field without a value becomes an
// empty text, and a repeated key keeps its last value, here -25 and not 1. Only texts that are
// numbers as a whole turn into numbers, so "1,5" and "0x1" stay text.
TEST(MessplatzFrage, ReplyValues) {
  const struct {
    const char* antwort;
    const char* werte;
  } faelle[] = {
      {"OK", "{}"},
      {"OK ", "{}"},
      {"OKAY", "{}"},
      {"OK freq=2870.0000 eingerastet=1", R"({"freq":2870.0,"eingerastet":1.0})"},
      {"OK rf=0", R"({"rf":0.0})"},
      {"OK versuch=BELL", R"({"versuch":"BELL"})"},
      {"OK a=b=c", R"({"a":"b=c"})"},
      {"OK a==b", R"({"a":"=b"})"},
      {"OK =x=1", R"({"x":1.0})"},
      {"OK a", R"({"a":""})"},
      {"OK a=", R"({"a":""})"},
      {"OK = == ===", "{}"},
      {"OK  a=1   a=-2.5e1 ", R"({"a":-25.0})"},
      {"OK a=1,5 b=+3 c=0x1", R"({"a":"1,5","b":3.0,"c":"0x1"})"},
      {"OK\ta=1", "{}"},
  };
  for (const auto& f : faelle) EXPECT_EQ(Messplatz::deuteAntwort(f.antwort), json::parse(f.werte)) << f.antwort;
  // A value text that reads as a number is one, also "nan"; the reply writer turns it into null.
  EXPECT_TRUE(std::isnan(Messplatz::deuteAntwort("OK a=nan")["a"].get<double>()));
}

// A refusal loses its first seven bytes and is then trimmed, which is why "FEHLERHAFT" leaves
// "AFT". An unreadable reply is quoted up to 80 characters, not bytes: each "ä" takes two bytes in
// UTF-8, so the cut through the 90 umlauts falls at byte 160 and splits none of them.
TEST(MessplatzFrage, RefusalsAndUnreadableReplies) {
  const std::string lang(100, 'x');
  std::string umlaute;
  for (int i = 0; i < 90; ++i) umlaute += "ä";
  const struct {
    std::string antwort, text;
  } faelle[] = {
      {"FEHLER Stufe außerhalb von 0 bis 3", "Stufe außerhalb von 0 bis 3"},
      {"FEHLER \t Anzahl zu groß \t ", "Anzahl zu groß"},
      {"FEHLER", ""},
      {"FEHLERHAFT", "AFT"},
      {"", "Der Pico antwortet nicht."},
      {"HALLO", "Unverständliche Antwort: HALLO"},
      {"ok freq=1", "Unverständliche Antwort: ok freq=1"},
      {lang, "Unverständliche Antwort: " + lang.substr(0, 80)},
      {umlaute, "Unverständliche Antwort: " + umlaute.substr(0, 160)},
  };
  for (const auto& f : faelle) EXPECT_EQ(fehlerVon(f.antwort), f.text) << f.antwort;
}

TEST(MessplatzFrage, EveryExchangeIsLoggedAndTheLogKeeps200) {
  ZuzazidWurzel leer;
  auto platz = station(leer.pfad(), 0);
  EXPECT_EQ(platz->frage("FREQ 2870"), (json{{"freq", 2870.0}, {"eingerastet", 1.0}}));
  try {
    platz->frage("MISS 0");
    ADD_FAILURE() << "MISS 0 was accepted";
  } catch (const ZuzazidFehler& f) {
    EXPECT_EQ(f.text, "Anzahl außerhalb von 1 bis 10000");
  }
  // The refused exchange has to be in the log too, although frage threw.
  std::vector<json> log = platz->protokoll();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1]["hin"], "MISS 0");
  EXPECT_EQ(log[1]["her"], "FEHLER Anzahl außerhalb von 1 bis 10000");
  const std::string zeit = log[1]["zeit"];
  ASSERT_EQ(zeit.size(), 8u) << zeit;
  EXPECT_EQ(zeit[2], ':');
  EXPECT_EQ(zeit[5], ':');

  // 248 more exchanges make 250 with the two above. The log drops the oldest 50, which are those
  // two and TAU 3 to TAU 50, so TAU 51 is now in front.
  for (int i = 3; i <= 250; ++i) platz->frage("TAU " + std::to_string(i));
  log = platz->protokoll();
  ASSERT_EQ(log.size(), 200u);
  EXPECT_EQ(log.front()["hin"], "TAU 51");
  EXPECT_EQ(log.back()["hin"], "TAU 250");
  EXPECT_EQ(log.back()["her"], "OK tau=250");
}

TEST(MessplatzFrage, ASecondExchangeWaitsForTheOneUnderWay) {
  ZuzazidWurzel leer;
  auto platz = station(leer.pfad(), 1);
  std::promise<void> gesendet;
  // A promise may be fulfilled only once; a second set_value would throw inside the callback. The
  // exchange on the flag lets the first PAAR line through and no later one.
  std::atomic<bool> einmal{false};
  platz->setzeMitschrift([&](const std::string& zeile) {
    if (zeile.rfind("PAAR", 0) == 0 && !einmal.exchange(true)) gesendet.set_value();
  });
  // 20 pairs of 100 samples take 20 × 14 ms of simulated time, slept at tempo 1 under the controller lock.
  auto lang = std::async(std::launch::async, [&] { return platz->frage("PAAR 20 100"); });
  // Without this wait WER could reach the controller before PAAR, and the order checked below
  // would be left to chance.
  gesendet.get_future().wait();
  const json wer = platz->frage("WER");
  EXPECT_EQ(wer["name"], "ze-roro");
  const std::vector<json> log = platz->protokoll();
  ASSERT_EQ(log.size(), 2u);  // the PAAR exchange was logged before WER got its turn
  EXPECT_EQ(log[0]["hin"], "PAAR 20 100");
  EXPECT_EQ(log[1]["hin"], "WER");
  EXPECT_EQ(lang.get()["paare"], 20.0);
}

TEST(MessplatzFrage, TheLogRouteWaitsForTheExchangeUnderWay) {
  ZuzazidWurzel leer;
  auto platz = station(leer.pfad(), 1);
  std::promise<void> gesendet;
  std::atomic<bool> einmal{false};
  platz->setzeMitschrift([&](const std::string& zeile) {
    if (zeile.rfind("PAAR", 0) == 0 && !einmal.exchange(true)) gesendet.set_value();
  });
  auto lang = std::async(std::launch::async, [&] { return platz->frage("PAAR 20 100"); });
  gesendet.get_future().wait();
  // The page asks while the controller sleeps: the reply comes after the exchange, with it.
  const Lieferung l = platz->antwort("GET", "/api/protokoll", std::nullopt);
  ASSERT_EQ(l.status, 200);
  const json zeilen = json::parse(l.daten)["zeilen"];
  ASSERT_EQ(zeilen.size(), 1u) << l.daten;
  EXPECT_EQ(zeilen[0]["hin"], "PAAR 20 100");
  EXPECT_EQ(zeilen[0]["her"].get<std::string>().rfind("OK paare=20 ", 0), 0u) << zeilen[0]["her"];
  EXPECT_EQ(lang.get()["paare"], 20.0);
}

TEST(Messplatz, StartsWithoutDataFiles) {
  ZuzazidWurzel leer;
  auto platz = station(leer.pfad(), 0);
  EXPECT_EQ(platz->daten().rechnung, json::object());
  EXPECT_FALSE(platz->daten().qubit);
  EXPECT_FALSE(platz->daten().bell);
  EXPECT_FALSE(platz->daten().kern);
  EXPECT_FALSE(platz->daten().kernrabi);
  // Without any data files the controller still has to answer each kind of command.
  for (const char* zeile : {"WER", "FREQ 1555", "STUFE 1", "MW 1", "MISS 50", "PAAR 2 10"}) {
    EXPECT_NO_THROW(platz->frage(zeile)) << zeile;
  }
  EXPECT_EQ(platz->frage("MISS 10")["n"], 10.0);
}

TEST(Messplatz, LoadsTheShippedData) {
  auto platz = station(gelieferteZuzazidwurzel(), 0);
  EXPECT_TRUE(platz->daten().rechnung.contains("linien_MHz"));
  EXPECT_TRUE(platz->daten().qubit && platz->daten().bell && platz->daten().kern && platz->daten().kernrabi);
}

TEST(Messplatz, OneStationPerProcess) {
  std::set<Messplatz*> gesehen;
  std::mutex schutz;
  std::vector<std::thread> faeden;
  for (int i = 0; i < 4; ++i) {
    faeden.emplace_back([&] {
      // The lock is taken after this call and guards only the set, so the four threads can really
      // meet inside shared().
      Messplatz* p = &Messplatz::shared();
      std::lock_guard<std::mutex> halte(schutz);
      gesehen.insert(p);
    });
  }
  for (auto& f : faeden) f.join();
  EXPECT_EQ(gesehen.size(), 1u);
  EXPECT_EQ((*gesehen.begin())->wurzel(), Zuzazidlabor::wurzel());
  EXPECT_EQ(Messplatz::dateien.at("/"), "index.html");
  EXPECT_EQ(Messplatz::dateien.size(), 5u);
}

}  // namespace
