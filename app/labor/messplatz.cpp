/*
 * Sets up the station and carries single exchanges with the controller. A line passed to frage
 * goes to the controller under the controller lock, and the reply is logged there; after the lock
 * is released, deuteAntwort turns the reply into a JSON object or a ZuzazidFehler. The controller,
 * the log and the test hook share that one mutex, so threads take turns. The process-wide station
 * is built on first use, and an atomic pointer beside it lets a caller ask for it without building
 * it.
 */
#include "labor/messplatz.h"

#include <atomic>
#include <ctime>

#include "labor/zuzazid_fehler.h"
#include "labor/zuzazid_zahlen.h"

const std::map<std::string, std::string> Messplatz::dateien = {
    {"/", "index.html"},
    {"/index.html", "index.html"},
    {"/messplatz.css", "messplatz.css"},
    {"/messplatz.js", "messplatz.js"},
    {"/oeffentlich.css", "oeffentlich.css"},
};

namespace {

// "HH:mm:ss" of the wall clock in the user's time zone.
std::string uhrzeit() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm ortszeit{};
  localtime_r(&jetzt, &ortszeit);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &ortszeit);
  return text;
}

// The first `anzahl` characters (UTF-8 code points) of `text`.
std::string anfang(const std::string& text, std::size_t anzahl) {
  std::size_t zeichen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // UTF-8 continuation bytes have the top bits 10 and are not counted, so the cut falls before
    // the first byte of a character. For "äb" and one character, the cut comes at i = 2, after
    // both bytes of "ä".
    if ((byte & 0xC0) != 0x80) {
      if (zeichen == anzahl) return text.substr(0, i);
      ++zeichen;
    }
  }
  return text;
}

std::string_view ohneRand(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

Messplatz::Messplatz(const Aufbau& aufbau)
    : wurzel_(aufbau.wurzel),
      hoechstens_(aufbau.hoechstens),
      auswertung_(aufbau.auswertung),
      pico_(aufbau.tempo, aufbau.wurzel, aufbau.saat),
      daten_(MessplatzDaten::lade(aufbau.wurzel)) {}

std::shared_ptr<Messplatz> Messplatz::erzeuge(Aufbau aufbau) {
  // The constructor is private, so std::make_shared could not call it. The station must be owned
  // by a shared_ptr, because starte hands its threads a weak_from_this.
  return std::shared_ptr<Messplatz>(new Messplatz(aufbau));
}

namespace {
std::atomic<Messplatz*> gemachter{nullptr};
}  // namespace

Messplatz& Messplatz::shared() {
  // Never destroyed: a run thread may still be working when the process ends.
  static const std::shared_ptr<Messplatz>* einziger = [] {
    auto* platz = new std::shared_ptr<Messplatz>(erzeuge(Aufbau{}));
    gemachter = platz->get();
    return platz;
  }();
  return **einziger;
}

Messplatz* Messplatz::sharedFallsGemacht() { return gemachter.load(); }

Messplatz::json Messplatz::frage(const std::string& zeile) {
  std::string antwort;
  {
    std::lock_guard<std::mutex> halte(picoSperre_);
    if (mitschrift_) mitschrift_(zeile);
    antwort = pico_.befehl(zeile);
    // Logged before the reply is interpreted, so refusals and empty replies are in the log too.
    protokoll_.push_back({{"zeit", uhrzeit()}, {"hin", zeile}, {"her", antwort}});
    while (protokoll_.size() > protokollBehalten) protokoll_.pop_front();
  }
  return deuteAntwort(antwort);
}

Messplatz::json Messplatz::deuteAntwort(const std::string& antwort) {
  if (antwort.empty()) throw ZuzazidFehler("Der Pico antwortet nicht.");
  if (antwort.rfind("OK", 0) == 0) {
    json werte = json::object();
    std::vector<std::string_view> teile;
    std::string_view rest = antwort;
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      const std::string_view teil = rest.substr(0, blank);
      if (!teil.empty()) teile.push_back(teil);
      if (blank == std::string_view::npos) break;
      rest.remove_prefix(blank + 1);
    }
    // Part 0 is the word with "OK" itself. Only the first "=" splits a part: "a=b=c" gives key "a"
    // with the text "b=c". When a key repeats, the later value wins.
    for (std::size_t i = 1; i < teile.size(); ++i) {
      std::string_view teil = teile[i];
      while (!teil.empty() && teil.front() == '=') teil.remove_prefix(1);  // the key is never empty
      if (teil.empty()) continue;
      const std::size_t gleich = teil.find('=');
      const std::string schluessel(teil.substr(0, gleich));
      const std::string_view text = gleich == std::string_view::npos ? std::string_view() : teil.substr(gleich + 1);
      if (const std::optional<double> zahl = zuzazid::strengeZahl(text)) {
        werte[schluessel] = *zahl;
      } else {
        werte[schluessel] = std::string(text);
      }
    }
    return werte;
  }
  if (antwort.rfind("FEHLER", 0) == 0) {
    // Everything after "FEHLER" and the character that follows it.
    const std::string nach = anfang(antwort, 7).size() < antwort.size() ? antwort.substr(anfang(antwort, 7).size()) : "";
    throw ZuzazidFehler(std::string(ohneRand(nach)));
  }
  throw ZuzazidFehler("Unverständliche Antwort: " + anfang(antwort, 80));
}

std::vector<Messplatz::json> Messplatz::protokoll() const {
  std::lock_guard<std::mutex> halte(picoSperre_);
  return {protokoll_.begin(), protokoll_.end()};
}

void Messplatz::setzeMitschrift(std::function<void(const std::string&)> mitschrift) {
  std::lock_guard<std::mutex> halte(picoSperre_);
  mitschrift_ = std::move(mitschrift);
}
