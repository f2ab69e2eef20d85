#include "zuzazid/steinrechner/auftrag.h"

#include <chrono>
#include <cmath>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>

#include "zuzazid/steinrechner/ausgabe.h"
#include "zuzazid/steinrechner/maschine.h"

namespace steinrechner {

namespace {

// Argument schema: w = word, n = number. START and ZUSTAND read theirs themselves.
const std::map<std::string, std::string>& schemata() {
  static const std::map<std::string, std::string> s = {
      {"WERT", "wn"},   {"RATEN", "nnnnnn"},      {"OPTION", "ww"},       {"MITTEL", "nnn"},
      {"MERKE", "w"},   {"HOLE", "w"},            {"START", ""},          {"LASER", "n"},
      {"DUNKEL", "n"},  {"PULS", "nnnnnnn"},      {"LIES", "nn"},         {"LEUCHTKURVE", "nn"},
      {"ZUSTAND", ""},  {"KURVE", "wnnn"},        {"LINIEN", ""},         {"VERSTAERKUNG", ""},
      {"QUERRELAXATION", "nn"},
  };
  return s;
}

struct Argumente {
  std::istringstream strom;
  const std::string& zeile;
  Befehl& b;

  Argumente(const std::string& z, Befehl& befehl) : strom(z), zeile(z), b(befehl) {
    strom.imbue(std::locale::classic());
  }
  std::string wort() {
    std::string w;
    if (!(strom >> w)) throw std::invalid_argument("Angabe fehlt in Zeile: " + zeile);
    b.woerter.push_back(w);
    return w;
  }
  double zahl() {
    double x;
    if (!(strom >> x)) throw std::invalid_argument("Zahl fehlt in Zeile: " + zeile);
    b.zahlen.push_back(x);
    return x;
  }
};

// A count or index truncated toward zero, refused above `hoechstens` before any conversion.
void hoechstens(double x, long grenze, const std::string& meldung) {
  if (!(std::trunc(x) <= static_cast<double>(grenze))) throw std::invalid_argument(meldung);
}

void positiv(double schritt, const std::string& befehl) {
  if (!(schritt > 0)) throw std::invalid_argument(befehl + ": Schritt muss positiv sein");
}

// Checks of the arguments that need no state, so that counts and steps are safe to use.
void pruefe(const Befehl& b) {
  const auto& z = b.zahlen;
  if (b.name == "START") {
    const std::string& art = b.woerter[0];
    if (art != "stationaer" && art != "thermisch" && art != "rein")
      throw std::invalid_argument("START stationaer | thermisch | rein");
    if (art == "rein") {
      for (double i : z)
        if (!(std::trunc(i) >= 0 && std::trunc(i) <= 2)) throw std::invalid_argument("Platz ausserhalb 0 bis 2");
      const std::string& block = b.woerter[1];
      if (block != "g" && block != "e" && block != "s") throw std::invalid_argument("START rein g|e|s ms mI");
    }
  } else if (b.name == "MITTEL") {
    hoechstens(z[1], kProbenHoechstens, "MITTEL: hoechstens 1000 Proben");
  } else if (b.name == "KURVE") {
    hoechstens(z[2], kKurvePunkteHoechstens, "KURVE: hoechstens 10000 Punkte");
  } else if (b.name == "LEUCHTKURVE") {
    positiv(z[0], "LEUCHTKURVE");
    hoechstens(z[1], kSchritteHoechstens, "LEUCHTKURVE: hoechstens 1000000 Punkte");
  } else if (b.name == "LIES") {
    positiv(z[1], "LIES");
    hoechstens(std::round(z[0] / z[1]), kSchritteHoechstens, "LIES: hoechstens 1000000 Schritte");
  } else if (b.name == "QUERRELAXATION") {
    positiv(z[1], "QUERRELAXATION");
  }
}

// Truncated count of a checked argument; values below the long range count as very negative.
long anzahl(double x) {
  const double t = std::trunc(x);
  return t < -1e18 ? -1000000000L : static_cast<long>(t);
}

void ausfuehren(Maschine& m, Bericht& bericht, const Befehl& b) {
  const auto& w = b.woerter;
  const auto& z = b.zahlen;
  const std::string& n = b.name;
  if (n == "WERT") {
    m.wert(w[0], z[0]);
  } else if (n == "RATEN") {
    m.raten(z.data());
  } else if (n == "OPTION") {
    m.option(w[0], w[1]);
  } else if (n == "MITTEL") {
    m.mittel(z[0], anzahl(z[1]), z[2]);
  } else if (n == "MERKE") {
    m.merke(w[0]);
  } else if (n == "HOLE") {
    m.hole(w[0]);
  } else if (n == "START") {
    if (w[0] == "stationaer") m.start(Maschine::Start::kStationaer);
    else if (w[0] == "thermisch") m.start(Maschine::Start::kThermisch);
    else m.start(Maschine::Start::kRein, w[1][0], static_cast<int>(z[0]), static_cast<int>(z[1]));
  } else if (n == "LASER") {
    m.laser(z[0]);
  } else if (n == "DUNKEL") {
    m.dunkel(z[0]);
  } else if (n == "PULS") {
    m.puls({z[0], z[1], z[2], z[3], z[4], z[5], z[6]});
  } else if (n == "LIES") {
    m.lies(bericht, z[0], z[1]);
  } else if (n == "LEUCHTKURVE") {
    m.leuchtkurve(bericht, z[0], anzahl(z[1]));
  } else if (n == "ZUSTAND") {
    m.zustand(bericht, !w.empty() && w[0] == "voll");
  } else if (n == "KURVE") {
    m.kurve(bericht, w[0], z[0], z[1], anzahl(z[2]));
  } else if (n == "LINIEN") {
    m.linien(bericht);
  } else if (n == "VERSTAERKUNG") {
    m.verstaerkung(bericht);
  } else if (n == "QUERRELAXATION") {
    m.querrelaxation(bericht, z[0], z[1]);
  }
}

}  // namespace

bool Leser::zeile_lesen(std::string& zeile) {
  puffer_.resize(kZeileHoechstens + 2);
  ein_.getline(puffer_.data(), static_cast<std::streamsize>(puffer_.size()));
  const auto n = static_cast<size_t>(ein_.gcount());
  if (ein_.bad()) throw std::runtime_error("Eingabe nicht lesbar");
  if (ein_.fail()) {
    if (ein_.eof() && n == 0) return false;
    throw std::invalid_argument("Zeile zu lang: hoechstens 1048576 Zeichen");
  }
  const size_t laenge = ein_.eof() ? n : n - 1;  // without the extracted line end
  if (laenge > kZeileHoechstens) throw std::invalid_argument("Zeile zu lang: hoechstens 1048576 Zeichen");
  // A NUL byte would cut every message that quotes the line; it is shown as U+FFFD instead (no word
  // with a NUL byte is valid, so nothing else changes).
  zeile.clear();
  for (size_t i = 0; i < laenge; ++i) {
    if (puffer_[i] == '\0') zeile += "\xEF\xBF\xBD";
    else zeile += puffer_[i];
  }
  return true;
}

bool Leser::naechster(Befehl& b) {
  std::string zeile;
  while (zeile_lesen(zeile)) {
    if (const auto raute = zeile.find('#'); raute != std::string::npos) zeile.erase(raute);
    b = Befehl{};
    Argumente a(zeile, b);
    std::string wort;
    if (!(a.strom >> wort)) continue;
    if (!kopf_) {
      if (wort != "PHASENHOF_ZUZAZID_V1") throw std::invalid_argument("Kopfzeile PHASENHOF_ZUZAZID_V1 fehlt");
      kopf_ = true;
      continue;
    }
    const auto& s = schemata();
    const auto it = s.find(wort);
    if (it == s.end()) throw std::invalid_argument("unbekannter Befehl: " + wort);
    b.name = wort;
    b.zeile = zeile;
    if (wort == "START") {
      if (a.wort() == "rein") {
        a.wort();
        a.zahl();
        a.zahl();
      }
    } else if (wort == "ZUSTAND") {
      std::string optional;
      if (a.strom >> optional) b.woerter.push_back(optional);
    } else {
      for (char c : it->second) {
        if (c == 'w') a.wort();
        else a.zahl();
      }
    }
    pruefe(b);
    return true;
  }
  if (!kopf_) throw std::invalid_argument("leerer Auftrag");
  return false;
}

std::string fuehre_aus(std::istream& ein, int threads) {
  Bericht bericht(Bericht::Uhr::now());
  Maschine m(threads);
  Leser leser(ein);
  Befehl b;
  while (leser.naechster(b)) ausfuehren(m, bericht, b);
  return bericht.dokument(threads);
}

}  // namespace steinrechner
