#include "tempo/skript_lauf.h"

#include <chrono>
#include <cmath>

#include "plattform/kindprozess.h"
#include "plattform/eigener_ordner.h"
#include "plattform/utf8.h"

void Ausgabe::weiter(std::string_view teil) {
  const size_t platz = kZeile - rest_.size();
  if (teil.size() > platz) restGekappt_ = true;
  rest_.append(teil.substr(0, platz));
}

std::string Ausgabe::zeile() const { return plattform::gueltigesUtf8(rest_) + (restGekappt_ ? "…" : ""); }

std::vector<std::string> Ausgabe::anhaengen(std::string_view stueck) {
  std::lock_guard halt(sperre_);
  if (ganz_ && alles_.size() + stueck.size() <= kGanz) {
    alles_.append(stueck);
  } else if (ganz_) {
    ganz_ = false;
    std::string().swap(alles_);
  }
  std::vector<std::string> zeilen;
  size_t anfang = 0;
  for (size_t lf = stueck.find('\n'); lf != std::string_view::npos; lf = stueck.find('\n', anfang)) {
    weiter(stueck.substr(anfang, lf - anfang));
    zeilen.push_back(zeile());
    if (!rest_.empty()) letzte_ = zeilen.back();
    rest_.clear();
    restGekappt_ = false;
    anfang = lf + 1;
  }
  weiter(stueck.substr(anfang));
  return zeilen;
}

std::string Ausgabe::text() const {
  std::lock_guard halt(sperre_);
  if (ganz_) return plattform::gueltigesUtf8(alles_);
  return letzte_.empty() ? zeile() : letzte_ + "\n" + zeile();
}

std::optional<SkriptAntwort> skriptLaufen(const std::string& programm, const std::vector<std::string>& argumente,
                                          double grenze, const std::function<void(const std::string&)>& zeile) {
  Ausgabe ausgabe;
  const plattform::EigenerOrdner arbeit;
  if (arbeit.fehler()) return std::nullopt;
  plattform::KindAuftrag auftrag;
  auftrag.programm = programm;
  auftrag.argumente = argumente;
  auftrag.ordner = arbeit.pfad().string();
  auftrag.umgebung = {{"PYTHONDONTWRITEBYTECODE", "1"}};
  // Never read: a chatty script must not block on a full pipe, so its errors go nowhere.
  auftrag.fehler = plattform::Fehlerausgabe::verwerfen;
  const double ms = std::isfinite(grenze) ? std::max(0.0, grenze * 1000) : 0;
  auftrag.grenze = std::chrono::milliseconds(static_cast<long long>(std::min(ms, 1e12)));
  auftrag.nachfrist = std::chrono::milliseconds(500);
  // Done when the script has ended; what it left in the pipe is read then, a helper it left running
  // holding the pipe is not waited for.
  auftrag.bisAusgabeZu = false;
  // The collector keeps what is read of it; the runner keeps nothing more.
  auftrag.ausgabeSammeln = false;
  auftrag.beiAusgabe = [&](std::string_view stueck) {
    for (const std::string& z : ausgabe.anhaengen(stueck))
      if (zeile) zeile(z);
  };
  const plattform::KindErgebnis e = plattform::kindLaufen(auftrag);
  if (e.beendet) return SkriptAntwort{-1, {}, true};
  if (e.angehalten) return SkriptAntwort{-1, {}, false, true};
  if (!e.gestartet) return std::nullopt;
  if (e.zeitUeberschritten) return SkriptAntwort{-9, {}};
  // -9 is the limit's mark; a script that some signal ended answers that signal's number.
  return SkriptAntwort{e.status < 0 ? -e.status : e.status, ausgabe.text()};
}
