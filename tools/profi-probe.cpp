// profi-probe: drives the application's Pro model from the command line, for tests and for looking at what
// the model makes of a program. Not installed.
//   profi-probe vorbereiten FILE [--format qasm|eigen]   the prepared program as JSON, or the German error
//                                                        and its line on standard error (exit status 1)
//   profi-probe rechnen FILE [--schuesse N] [--startwert N] [--genau W] [--geraet W]
//                        [--json|--csv|--npy OUT] [--sichern]
//                                                        a run: its JSON export on standard output (exit 1
//                                                        when it failed), the export file, a history entry
//   profi-probe erwartung FILE PRODUKT                   an expectation value
//   profi-probe zustand FILE                             the state vector
//   profi-probe verlauf                                  the loaded run history, newest first
//   profi-probe kern                                     the gateway's version, threads and capabilities
//   profi-probe lesen FILE [--format F]                  the circuit-diagram form as JSON
//   profi-probe worte FILE [--format F] [--schuesse N]   the program in German sentences (user's locale)
//   profi-probe umschreiben FILE [--format F]            the program in the other format, or the German
//                                                        refusal and its line on standard error (exit 1)
//   profi-probe dienst                                   the local HTTP service without a window: prints its
//                                                        port once it serves, runs until SIGTERM, SIGINT or
//                                                        SIGHUP (the terminal closed)
//   profi-probe tippen TEXT                              the Pro model on the settings and folders of the
//                                                        XDG variables: TEXT into its editor as a person
//                                                        types it, then the main loop runs until the
//                                                        process is ended (for the crash test)
//   profi-probe loeschen                                 the Pro model on the same folders: deletes the
//                                                        newest run of its history as the history list's
//                                                        Delete key does, with ten minutes to undo, says
//                                                        "gelöscht", then runs the main loop until the
//                                                        process is ended (for the kill test); a file that
//                                                        stays is told on standard error (exit status 1)
// Without --format the format is found as the Pro window finds it: OpenQASM for a ".qasm" file or a text
// that names OPENQASM. A FILE that is not UTF-8 text is refused as the Pro window refuses to open it (exit
// status 1); one that cannot be read is told with exit status 2.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <glibmm/main.h>

#include "dienste/lokaler_dienst.h"
#include "kern/kern.h"
#include "plattform/atomar.h"
#include "plattform/aufgelegt.h"
#include "plattform/utf8.h"
#include "profi/auftraege.h"
#include "profi/ausgabe.h"
#include "profi/profi.h"
#include "profi/profi_fehler.h"
#include "profi/programm_leser.h"
#include "profi/rechnen.h"
#include "profi/umschreiben.h"
#include "profi/verlauf_ablage.h"
#include "profi/vorbereiten.h"
#include "profi/worte.h"

namespace {

// The usage: on standard error after wrong use (exit status 2), on standard output when asked for.
int nutzung(std::ostream& aus = std::cerr) {
  aus << "usage: profi-probe vorbereiten FILE|- [--format qasm|eigen]\n"
               "       profi-probe rechnen FILE|- [--schuesse N] [--startwert N] [--genau W] [--geraet W]\n"
               "                        [--json|--csv|--npy OUT] [--sichern]\n"
               "       profi-probe erwartung FILE|- PRODUKT\n"
               "       profi-probe zustand FILE|-\n"
               "       profi-probe verlauf\n"
               "       profi-probe kern\n"
               "       profi-probe lesen FILE|- [--format qasm|eigen]\n"
               "       profi-probe worte FILE|- [--format qasm|eigen] [--schuesse N]\n"
               "       profi-probe umschreiben FILE|- [--format qasm|eigen]\n"
               "       profi-probe dienst\n"
               "       profi-probe tippen TEXT\n"
               "       profi-probe loeschen\n"
               "       profi-probe --help\n";
  return &aus == &std::cerr ? 2 : 0;
}

bool lies(const std::string& datei, std::string& text) {
  std::stringstream s;
  if (datei == "-") {
    s << std::cin.rdbuf();
  } else {
    std::ifstream f(datei, std::ios::binary);
    if (!f) return false;
    s << f.rdbuf();
  }
  text = s.str();
  return true;
}

// A program file ("-": standard input) as the Pro window opens one, or nothing after a message with the
// exit status in `status`: 2 when it cannot be read, 1 when it is not UTF-8 text (the window's words).
std::optional<std::string> liesProgramm(const std::string& datei, int& status) {
  std::string text;
  if (!lies(datei, text)) {
    std::cerr << "profi-probe: " << datei << " lässt sich nicht lesen\n";
    status = 2;
    return std::nullopt;
  }
  if (plattform::gueltigesUtf8(text) != text) {
    const std::string name = plattform::gueltigesUtf8(std::filesystem::path(datei).filename().string());
    std::cerr << "fehler: „" << name << "“ ließ sich nicht als Text lesen.\n";
    status = 1;
    return std::nullopt;
  }
  return text;
}

// Without --format: OpenQASM for a ".qasm" file (any case) or a text that names OPENQASM, else native.
ProgrammFormat vermutetesFormat(const std::string& datei, const std::string& text) {
  std::string endung = datei.size() >= 5 ? datei.substr(datei.size() - 5) : "";
  for (char& c : endung) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool qasmEndung = endung == ".qasm";
  return qasmEndung || text.find("OPENQASM") != std::string::npos ? ProgrammFormat::qasm : ProgrammFormat::eigen;
}

// A refusal: its text and line on standard error, exit status 1.
int fehler(const ProfiFehler& e) {
  std::cerr << "fehler: " << e.text << "\n";
  if (e.zeile) std::cerr << "zeile: " << *e.zeile << "\n";
  return 1;
}

int vorbereiten(int argc, char** argv) {
  if (argc != 3 && argc != 5) return nutzung();
  const std::string datei = argv[2];
  int status = 0;
  const std::optional<std::string> text = liesProgramm(datei, status);
  if (!text) return status;
  ProgrammFormat format = vermutetesFormat(datei, *text);
  if (argc == 5) {
    const auto gewaehlt = std::string_view(argv[3]) == "--format" ? programm_format::aus(argv[4]) : std::nullopt;
    if (!gewaehlt) return nutzung();
    format = *gewaehlt;
  }
  try {
    const Vorbereitet v = ProfiRechner::vorbereiten(*text, format);
    nlohmann::json cregs = nlohmann::json::array();
    for (const auto& [name, groesse] : v.cregs) cregs.push_back({name, groesse});
    const nlohmann::json o = {{"qubits", v.qubits}, {"zeilen", v.zeilen}, {"clbits", v.clbits},
                              {"mess", v.mess},     {"cregs", cregs},    {"dynamisch", v.dynamisch}};
    std::cout << o.dump(2) << "\n";
    return 0;
  } catch (const ProfiFehler& e) {
    return fehler(e);
  }
}

// The run of a program file, or nothing (after a message, with the exit status in `status`) when the file
// is refused. Its title is the file's name without extension, made UTF-8 as the window makes it.
std::optional<Lauf> laufAus(const std::string& datei, int& status) {
  std::optional<std::string> text = liesProgramm(datei, status);
  if (!text) return std::nullopt;
  Lauf lauf;
  lauf.titel = plattform::gueltigesUtf8(std::filesystem::path(datei).stem().string());
  lauf.format = vermutetesFormat(datei, *text);
  lauf.text = std::move(*text);
  return lauf;
}

bool zahlAus(const char* text, int64_t& ziel) {
  const std::string_view t(text);
  const auto [ende, ec] = std::from_chars(t.data(), t.data() + t.size(), ziel);
  return ec == std::errc() && ende == t.data() + t.size();
}

int rechnen(int argc, char** argv) {
  if (argc < 3) return nutzung();
  int status = 0;
  std::optional<Lauf> lauf = laufAus(argv[2], status);
  if (!lauf) return status;
  std::string art, ziel;
  bool sichern = false;
  for (int i = 3; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool hatWert = i + 1 < argc;
    if (a == "--sichern") {
      sichern = true;
    } else if (a == "--schuesse" && hatWert) {
      if (!zahlAus(argv[++i], lauf->einstellungen.schuesse)) return nutzung();
    } else if (a == "--startwert" && hatWert) {
      if (!zahlAus(argv[++i], lauf->einstellungen.startwert)) return nutzung();
    } else if (a == "--genau" && hatWert) {
      const std::optional<Kern::Genauigkeit> genau = Kern::genauigkeitAus(argv[++i]);
      if (!genau) return fehler(ProfiFehler(ProfiRechner::ungueltigeEinstellungen));
      lauf->einstellungen.genau = *genau;
    } else if (a == "--geraet" && hatWert) {
      const std::optional<Kern::Geraet> geraet = Kern::geraetAus(argv[++i]);
      if (!geraet) return fehler(ProfiFehler(ProfiRechner::ungueltigeEinstellungen));
      lauf->einstellungen.geraet = *geraet;
    } else if ((a == "--json" || a == "--csv" || a == "--npy") && hatWert && art.empty()) {
      art = a.substr(2);
      ziel = argv[++i];
    } else {
      return nutzung();
    }
  }
  const auto [ergebnis, feld] = ProfiRechner::rechnen(std::move(*lauf));
  const std::optional<std::string> json = ProfiRechner::json(ergebnis);
  if (json) std::cout << *json;
  if (!art.empty() && !ergebnis.fehler) {
    std::string inhalt;
    if (art == "json") inhalt = json.value_or("");
    if (art == "csv") inhalt = ProfiRechner::csv(ergebnis);
    if (art == "npy")
      inhalt = ProfiRechner::npy(*feld, ProfiRechner::schussZahl(ergebnis.einstellungen.schuesse), ergebnis.qubits);
    if (const auto f = plattform::schreibeAtomar(ziel, inhalt)) {
      std::cerr << "profi-probe: " << ziel << ": " << *f << "\n";
      return 1;
    }
  }
  if (sichern && !ergebnis.fehler) {
    if (const std::optional<std::string> grund = VerlaufAblage::sichernMitGrund(ergebnis)) {
      std::cerr << "profi-probe: Der Lauf ließ sich nicht sichern: " << *grund << "\n";
      return 1;
    }
  }
  if (ergebnis.fehler) {
    std::cerr << "fehler: " << *ergebnis.fehler << "\n";
    if (ergebnis.fehlerZeile) std::cerr << "zeile: " << *ergebnis.fehlerZeile << "\n";
    return 1;
  }
  return 0;
}

int erwartung(int argc, char** argv) {
  if (argc != 4) return nutzung();
  int status = 0;
  const std::optional<Lauf> lauf = laufAus(argv[2], status);
  if (!lauf) return status;
  try {
    const Erwartung e = ProfiRechner::erwartung(*lauf, argv[3]);
    std::cout << nlohmann::json{{"pauli", e.pauli}, {"wert", e.wert}}.dump(2) << "\n";
    return 0;
  } catch (const ProfiFehler& e) {
    return fehler(e);
  }
}

int zustand(int argc, char** argv) {
  if (argc != 3) return nutzung();
  int status = 0;
  const std::optional<Lauf> lauf = laufAus(argv[2], status);
  if (!lauf) return status;
  try {
    nlohmann::json liste = nlohmann::json::array();
    for (const Amplitude& a : ProfiRechner::zustand(*lauf))
      liste.push_back({{"index", a.index}, {"basis", a.basis}, {"re", a.re}, {"im", a.im}});
    std::cout << liste.dump(2) << "\n";
    return 0;
  } catch (const ProfiFehler& e) {
    return fehler(e);
  }
}

int verlauf() {
  for (const Lauf& l : VerlaufAblage::laden())
    std::cout << plattform::isoSekunden(l.datum) << " " << l.id.text() << " " << l.titel << "\n";
  return 0;
}

int kern() {
  const nlohmann::json o = {
      {"version", Kern::version()}, {"threads", Kern::threads()}, {"faehigkeiten", Kern::faehigkeiten()}};
  std::cout << o.dump(2) << "\n";
  return 0;
}

// Reads FILE and the options after it (--format qasm|eigen, and --schuesse N where `schuesse` is given).
struct Programmdatei {
  std::string text;
  ProgrammFormat format = ProgrammFormat::eigen;
  long long schuesse = 2048;
};

// Nothing after wrong use (`status` 0: the caller shows the usage) or a refused file (its exit status).
std::optional<Programmdatei> programmdatei(int argc, char** argv, bool mitSchuessen, int& status) {
  status = 0;
  if (argc < 3) return std::nullopt;
  Programmdatei p;
  const std::string datei = argv[2];
  std::optional<std::string> text = liesProgramm(datei, status);
  if (!text) return std::nullopt;
  p.text = std::move(*text);
  p.format = vermutetesFormat(datei, p.text);
  for (int i = 3; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    if (option == "--format") {
      const auto f = programm_format::aus(argv[i + 1]);
      if (!f) return std::nullopt;
      p.format = *f;
    } else if (option == "--schuesse" && mitSchuessen) {
      const auto n = ProgrammLeser::ganzeZahl(argv[i + 1]);
      if (!n) return std::nullopt;
      p.schuesse = *n;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

nlohmann::json alsJson(const Programmansicht& v) {
  nlohmann::json gatter = nlohmann::json::array();
  for (const Gatter& g : v.gatter) {
    nlohmann::json o = {{"id", g.id},         {"name", g.name},    {"qubits", g.qubits},
                        {"winkel", g.winkel}, {"spalte", g.spalte}};
    if (g.bit) o["bit"] = *g.bit;
    if (g.bedingung) o["bedingung"] = {{"bit", g.bedingung->bit}, {"wert", g.bedingung->wert}};
    gatter.push_back(std::move(o));
  }
  nlohmann::json o = {
      {"qubits", v.qubits}, {"spalten", v.spalten}, {"dynamisch", v.dynamisch}, {"gatter", std::move(gatter)}};
  if (v.fehler) o["fehler"] = *v.fehler;
  return o;
}

int lesen(int argc, char** argv) {
  int status = 0;
  const auto p = programmdatei(argc, argv, false, status);
  if (!p) return status != 0 ? status : nutzung();
  std::cout << alsJson(ProgrammLeser::lesen(p->text, p->format)).dump(2) << "\n";
  return 0;
}

int worte(int argc, char** argv) {
  int status = 0;
  const auto p = programmdatei(argc, argv, true, status);
  if (!p) return status != 0 ? status : nutzung();
  for (const std::string& zeile : ProgrammLeser::inWorten(ProgrammLeser::lesen(p->text, p->format), p->schuesse))
    std::cout << zeile << "\n";
  return 0;
}

int umschreiben(int argc, char** argv) {
  int status = 0;
  const auto p = programmdatei(argc, argv, false, status);
  if (!p) return status != 0 ? status : nutzung();
  try {
    std::cout << (p->format == ProgrammFormat::qasm ? ProgrammLeser::nachPhasenhof(p->text)
                                                    : ProgrammLeser::nachOpenQASM(p->text));
    return 0;
  } catch (const ProfiFehler& e) {
    return fehler(e);
  }
}

gboolean beenden(gpointer schleife) {
  g_main_loop_quit(static_cast<GMainLoop*>(schleife));
  return G_SOURCE_CONTINUE;
}

// The service on the main loop of this process, as the menu would start it.
int dienst() {
  GMainLoop* schleife = g_main_loop_new(nullptr, FALSE);
  // Ended by SIGTERM, Ctrl-C, or a closed terminal (SIGHUP, unless started to ignore it, as by nohup): the
  // service stops as the menu stops it.
  g_unix_signal_add(SIGTERM, beenden, schleife);
  g_unix_signal_add(SIGINT, beenden, schleife);
  plattform::beiAufgelegtemTerminal(beenden, schleife);
  int status = 0;
  LokalerDienst::shared().starten([&](std::optional<std::string> fehler) {
    if (fehler) {
      std::cerr << "profi-probe: " << *fehler << "\n";
      status = 1;
      g_main_loop_quit(schleife);
      return;
    }
    std::cout << LokalerDienst::shared().port() << std::endl;
  });
  if (status == 0) g_main_loop_run(schleife);
  LokalerDienst::shared().anhalten();
  g_main_loop_unref(schleife);
  return status;
}

int tippen(const char* text) {
  Glib::RefPtr<Glib::MainLoop> schleife = Glib::MainLoop::create();
  Profi::shared().setzeText(text);
  std::cout << "getippt" << std::endl;
  schleife->run();
  return 0;
}

int loeschen() {
  Glib::RefPtr<Glib::MainLoop> schleife = Glib::MainLoop::create();
  Profi& m = Profi::shared();
  if (m.verlauf().empty()) {
    std::cerr << "profi-probe: Der Verlauf ist leer.\n";
    return 1;
  }
  m.setzeWiderrufFrist(600);
  m.vormerken({m.verlauf().front().id});
  if (m.meldung()) {
    std::cerr << "profi-probe: " << *m.meldung() << "\n";
    return 1;
  }
  std::cout << "gelöscht" << std::endl;
  schleife->run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return nutzung();
  const std::string_view befehl = argv[1];
  if (befehl == "--help" || befehl == "-h") return nutzung(std::cout);
  // The commands that run programs may reach the graphics drivers, whose set-up may change the environment:
  // that happens here, before the model, the service or GLib start a thread.
  if (befehl == "rechnen" || befehl == "erwartung" || befehl == "zustand" || befehl == "kern" || befehl == "dienst" ||
      befehl == "tippen" || befehl == "loeschen")
    Kern::treiberLaden();
  if (befehl == "vorbereiten") return vorbereiten(argc, argv);
  if (befehl == "rechnen") return rechnen(argc, argv);
  if (befehl == "erwartung") return erwartung(argc, argv);
  if (befehl == "zustand") return zustand(argc, argv);
  if (befehl == "verlauf" && argc == 2) return verlauf();
  if (befehl == "kern" && argc == 2) return kern();
  if (befehl == "lesen") return lesen(argc, argv);
  if (befehl == "worte") return worte(argc, argv);
  if (befehl == "umschreiben") return umschreiben(argc, argv);
  if (befehl == "dienst" && argc == 2) return dienst();
  if (befehl == "tippen" && argc == 3) return tippen(argv[2]);
  if (befehl == "loeschen" && argc == 2) return loeschen();
  return nutzung();
}
