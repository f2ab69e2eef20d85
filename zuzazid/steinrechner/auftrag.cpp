/*
 * Turns a job text into a run and its output document. Leser cuts the text into commands and looks
 * each one up in a single table, whose schema says which arguments to read and whose check runs
 * before the command is handed out. fuehre_aus then calls the table's run function, which passes
 * the arguments to the Maschine and, for commands with output, the Bericht. Reading and running
 * alternate, so a bad line is noticed only after the commands before it have run; its exception
 * then leaves no document at all.
 */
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

// Reads one line's arguments and appends each to the Befehl, so woerter and zahlen keep the order
// of the line. Line and Befehl are held by reference and must outlive it.
struct Argumente {
  std::istringstream strom;
  const std::string& zeile;
  Befehl& b;

  Argumente(const std::string& z, Befehl& befehl) : strom(z), zeile(z), b(befehl) {
    // Keeps the point as decimal sign and allows no digit grouping, whatever the global locale is.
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
  // Negated so that NaN fails as well. With a limit of 1000, 1000.9 passes and 1001 doesn't;
  // negative values pass, as there is no lower bound.
  if (!(std::trunc(x) <= static_cast<double>(grenze))) throw std::invalid_argument(meldung);
}

void positiv(double schritt, const std::string& befehl) {
  if (!(schritt > 0)) throw std::invalid_argument(befehl + ": Schritt muss positiv sein");
}

// Truncated count of a checked argument; values below the long range count as very negative.
long anzahl(double x) {
  // Converting a double outside the range of long is undefined. Large negative values are replaced
  // here, but large positive ones and NaN are not, so hoechstens must have passed the value first.
  const double t = std::trunc(x);
  return t < -1e18 ? -1000000000L : static_cast<long>(t);
}

// woerter[1] and the two numbers exist only for "rein", because naechster reads them only then;
// they may be touched only inside that branch.
void pruefe_start(const Befehl& b) {
  const std::string& art = b.woerter[0];
  if (art != "stationaer" && art != "thermisch" && art != "rein")
    throw std::invalid_argument("START stationaer | thermisch | rein");
  if (art == "rein") {
    // The check truncates just as the cast in fuehre_start_aus does, so 2.9 passes as 2 and -0.5
    // as 0, while 3 and NaN are refused.
    for (double i : b.zahlen)
      if (!(std::trunc(i) >= 0 && std::trunc(i) <= 2)) throw std::invalid_argument("Platz ausserhalb 0 bis 2");
    const std::string& block = b.woerter[1];
    if (block != "g" && block != "e" && block != "s") throw std::invalid_argument("START rein g|e|s ms mI");
  }
}

void fuehre_start_aus(Maschine& m, const Befehl& b) {
  const auto& w = b.woerter;
  if (w[0] == "stationaer") m.start(Maschine::Start::kStationaer);
  else if (w[0] == "thermisch") m.start(Maschine::Start::kThermisch);
  else m.start(Maschine::Start::kRein, w[1][0], static_cast<int>(b.zahlen[0]), static_cast<int>(b.zahlen[1]));
}

// Every command of a job: its argument schema (w = word, n = number; START and ZUSTAND read theirs
// themselves), the checks that need no state (so that counts and steps are safe to use) and its run.
struct Befehlsart {
  const char* schema;
  // May be null when the arguments need no check; ausfuehren is called without a null test and
  // must be set for each command.
  void (*pruefen)(const Befehl&);
  void (*ausfuehren)(Maschine&, Bericht&, const Befehl&);
};

// Built once on the first call. The lambdas capture nothing, which lets them convert to the plain
// function pointers of Befehlsart.
const std::map<std::string, Befehlsart>& befehle() {
  static const std::map<std::string, Befehlsart> tabelle = {
      {"WERT", {"wn", nullptr, [](Maschine& m, Bericht&, const Befehl& b) { m.wert(b.woerter[0], b.zahlen[0]); }}},
      {"RATEN", {"nnnnnn", nullptr, [](Maschine& m, Bericht&, const Befehl& b) { m.raten(b.zahlen.data()); }}},
      {"OPTION", {"ww", nullptr, [](Maschine& m, Bericht&, const Befehl& b) { m.option(b.woerter[0], b.woerter[1]); }}},
      {"MITTEL",
       {"nnn",
        [](const Befehl& b) { hoechstens(b.zahlen[1], kProbenHoechstens, "MITTEL: hoechstens 1000 Proben"); },
        [](Maschine& m, Bericht&, const Befehl& b) {
          const auto& z = b.zahlen;
          m.mittel(z[0], anzahl(z[1]), z[2]);
        }}},
      {"MERKE", {"w", nullptr, [](Maschine& m, Bericht&, const Befehl& b) { m.merke(b.woerter[0]); }}},
      {"HOLE", {"w", nullptr, [](Maschine& m, Bericht&, const Befehl& b) { m.hole(b.woerter[0]); }}},
      {"START", {"", pruefe_start, [](Maschine& m, Bericht&, const Befehl& b) { fuehre_start_aus(m, b); }}},
      {"LASER", {"n", nullptr, [](Maschine& m, Bericht&, const Befehl& b) { m.laser(b.zahlen[0]); }}},
      {"DUNKEL", {"n", nullptr, [](Maschine& m, Bericht&, const Befehl& b) { m.dunkel(b.zahlen[0]); }}},
      {"PULS",
       {"nnnnnnn", nullptr,
        [](Maschine& m, Bericht&, const Befehl& b) {
          const auto& z = b.zahlen;
          m.puls({z[0], z[1], z[2], z[3], z[4], z[5], z[6]});
        }}},
      {"LIES",
       {"nn",
        [](const Befehl& b) {
          const auto& z = b.zahlen;
          // The step is checked before the division, since a step of 0 would make the quotient
          // infinite or NaN. 300 with a step of 0.5 makes 600 steps.
          positiv(z[1], "LIES");
          hoechstens(std::round(z[0] / z[1]), kSchritteHoechstens, "LIES: hoechstens 1000000 Schritte");
        },
        [](Maschine& m, Bericht& bericht, const Befehl& b) { m.lies(bericht, b.zahlen[0], b.zahlen[1]); }}},
      {"LEUCHTKURVE",
       {"nn",
        [](const Befehl& b) {
          positiv(b.zahlen[0], "LEUCHTKURVE");
          hoechstens(b.zahlen[1], kSchritteHoechstens, "LEUCHTKURVE: hoechstens 1000000 Punkte");
        },
        [](Maschine& m, Bericht& bericht, const Befehl& b) {
          m.leuchtkurve(bericht, b.zahlen[0], anzahl(b.zahlen[1]));
        }}},
      {"ZUSTAND",
       {"", nullptr,
        [](Maschine& m, Bericht& bericht, const Befehl& b) {
          const auto& w = b.woerter;
          m.zustand(bericht, !w.empty() && w[0] == "voll");
        }}},
      {"KURVE",
       {"wnnn",
        [](const Befehl& b) { hoechstens(b.zahlen[2], kKurvePunkteHoechstens, "KURVE: hoechstens 10000 Punkte"); },
        [](Maschine& m, Bericht& bericht, const Befehl& b) {
          const auto& z = b.zahlen;
          m.kurve(bericht, b.woerter[0], z[0], z[1], anzahl(z[2]));
        }}},
      {"LINIEN", {"", nullptr, [](Maschine& m, Bericht& bericht, const Befehl&) { m.linien(bericht); }}},
      {"VERSTAERKUNG", {"", nullptr, [](Maschine& m, Bericht& bericht, const Befehl&) { m.verstaerkung(bericht); }}},
      {"QUERRELAXATION",
       {"nn", [](const Befehl& b) { positiv(b.zahlen[1], "QUERRELAXATION"); },
        [](Maschine& m, Bericht& bericht, const Befehl& b) { m.querrelaxation(bericht, b.zahlen[0], b.zahlen[1]); }}},
  };
  return tabelle;
}

}  // namespace

bool Leser::zeile_lesen(std::string& zeile) {
  // Room for one byte beyond the limit plus the NUL that getline writes: a line one byte too long
  // is still read whole and refused by the length check, a longer one sets the fail state.
  puffer_.resize(kZeileHoechstens + 2);
  ein_.getline(puffer_.data(), static_cast<std::streamsize>(puffer_.size()));
  const auto n = static_cast<size_t>(ein_.gcount());
  if (ein_.bad()) throw std::runtime_error("Eingabe nicht lesbar");
  if (ein_.fail()) {
    // getline also fails when it extracts nothing, which at the end of input is the normal finish
    // and not an overlong line.
    if (ein_.eof() && n == 0) return false;
    throw std::invalid_argument("Zeile zu lang: hoechstens 1048576 Zeichen");
  }
  // gcount includes the line end only if one was read: "LINIEN" plus line end counts 7, the same
  // word as the unterminated last line counts 6.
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
    // Argumente only appends, so the caller's Befehl must be emptied for each line.
    b = Befehl{};
    Argumente a(zeile, b);
    std::string wort;
    if (!(a.strom >> wort)) continue;
    if (!kopf_) {
      if (wort != "PHASENHOF_ZUZAZID_V1") throw std::invalid_argument("Kopfzeile PHASENHOF_ZUZAZID_V1 fehlt");
      kopf_ = true;
      continue;
    }
    const auto& tabelle = befehle();
    const auto it = tabelle.find(wort);
    if (it == tabelle.end()) throw std::invalid_argument("unbekannter Befehl: " + wort);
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
      for (const char* c = it->second.schema; *c; ++c) {
        if (*c == 'w') a.wort();
        else a.zahl();
      }
    }
    // Runs once the arguments are complete, so checks and run functions can index woerter and
    // zahlen without testing their sizes.
    if (it->second.pruefen) it->second.pruefen(b);
    return true;
  }
  // An input with only the header is a valid job and yields an empty list of results.
  if (!kopf_) throw std::invalid_argument("leerer Auftrag");
  return false;
}

std::string fuehre_aus(std::istream& ein, int threads) {
  // The clock starts before the Maschine is built, so its construction counts into the first
  // record's "ms" and into the total.
  Bericht bericht(Bericht::Uhr::now());
  Maschine m(threads);
  Leser leser(ein);
  Befehl b;
  while (leser.naechster(b)) befehle().at(b.name).ausfuehren(m, bericht, b);
  return bericht.dokument(threads);
}

}  // namespace steinrechner
