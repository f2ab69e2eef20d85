// phasenhof-tempo: runs one whole benchmark without the window. It searches the Python interpreters for
// other simulators (unless told not to), times the library and each chosen simulator on the scope's cases,
// stores the report as the application's last one ("letzter.json") and writes the HTML report.
//
//   phasenhof-tempo [--umfang kurz|normal|gruendlich] [--gegner alle|keine|KEY,KEY…] [--html DATEI]
//                   [--faelle DATEI] [--python PFAD]…
//
// KEY is one of aer, qsim, lightning, lightning-einfach, kokkos. The search asks the person's own python3
// (the active virtual or conda environment's, the first one on PATH), the usual places and the interpreters
// chosen in the window; --python (repeatable) names an interpreter to ask first: the program, or an
// environment folder whose bin/python3 (else bin/python) it takes, a relative name from the working folder;
// one that does not answer as Python is refused. Each interpreter is asked in the working folder which one it
// runs as there (a version manager's shim chooses by that folder), and that one is probed, timed and named.
// Said on standard error: what was found, and which interpreters were asked when something was not.
//
// Progress goes to standard error, the summary to standard output. Ctrl-C cancels the run and ends a
// competitor script under way at once; what was measured is still reported, and the program then ends with
// status 130 (128 + SIGINT; during the search for Python it ends at once, with the same status). SIGTERM,
// and SIGHUP when the terminal closes (unless started to ignore it, as by nohup), end the program at once,
// as the signal does. No script outlives the program, nor what a script started.
// Exit status 0 when the run was whole and both files were written, 130 after Ctrl-C, 2 for a call it does
// not understand, 1 for anything else it says on standard error. A place the HTML report cannot be written
// to is refused before anything is measured, and so is a case list that cannot be read. The list is read
// once (a pipe and standard input too): the library times those bytes, the competitors read them from a
// private copy that goes when the program ends.
#include <glib-unix.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kern/kern.h"
#include "plattform/atomar.h"
#include "plattform/atomar_name.h"
#include "plattform/aufgelegt.h"
#include "plattform/eigener_ordner.h"
#include "plattform/fehlergrund.h"
#include "plattform/kindprozess.h"
#include "plattform/python_echt.h"
#include "plattform/python_kandidaten.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_bericht_text.h"
#include "tempo/tempo_faelle.h"
#include "tempo/tempo_texte.h"

namespace {

constexpr const char* kAufruf =
    "Aufruf: phasenhof-tempo [--umfang kurz|normal|gruendlich] [--gegner alle|keine|KEY,KEY…] [--html DATEI] "
    "[--faelle DATEI] [--python PFAD]…\n"
    "  KEY: aer, qsim, lightning, lightning-einfach, kokkos\n"
    "  --python: ein Python-Programm oder der Ordner einer Umgebung (sein bin/python3 oder bin/python), vor den\n"
    "            übrigen gefragt; mehrfach möglich\n";

int fehler(const std::string& text) {
  std::cerr << "phasenhof-tempo: " << text << "\n";
  return 1;
}

// A call the program does not understand: said with the call's form, status 2.
int unverstanden(const std::string& text) {
  std::cerr << "phasenhof-tempo: " << text << "\n" << kAufruf;
  return 2;
}

// The known competitors' keys, "aer, qsim, …".
std::string bekannteKeys() {
  std::string liste;
  for (const GegnerArt& art : Gegner::arten()) liste += (liste.empty() ? "" : ", ") + art.key;
  return liste;
}

void warteBis(const std::function<bool()>& bedingung) {
  while (!bedingung()) g_main_context_iteration(nullptr, TRUE);
}

// The folder by its full path, as the user reads it: a relative one from the working folder, without "." steps.
std::filesystem::path vollerPfad(const std::filesystem::path& ordner) {
  std::error_code f;
  const std::filesystem::path voll = std::filesystem::absolute(ordner, f);
  if (f) return ordner;
  std::filesystem::path ohnePunkte;
  for (const std::filesystem::path& teil : voll)
    if (teil != "." && !teil.empty()) ohnePunkte /= teil;
  return ohnePunkte;
}

// The interpreter named with --python: a program as it is, an environment folder's bin/python3 (else
// bin/python), by its full path, made full as the command line is read: a relative name means what it means
// in the folder the person named it from, never what it would mean from where a competitor works. Nothing
// and why not (`grund`) when there is no program to start, or that folder is gone.
std::optional<std::string> genanntesPython(const std::string& genannt, std::string& grund) {
  if (genannt.empty()) {
    grund = "--python: Der Name ist leer.";
    return std::nullopt;
  }
  std::error_code f;
  static_cast<void>(std::filesystem::absolute(genannt, f));
  if (f) {
    grund = "--python " + genannt + ": Der Name lässt sich nicht zum vollen Pfad machen (" +
            plattform::ohneAktuellenOrdner(f.value()) + ").";
    return std::nullopt;
  }
  const std::filesystem::path voll = vollerPfad(genannt);
  std::string python = voll.string();
  if (std::filesystem::is_directory(voll, f)) {
    if (const auto imOrdner = plattform::pythonImOrdner(voll)) {
      python = imOrdner->string();
    } else {
      // A program of that name that cannot run (a link that leads nowhere) is named; else the folder.
      const auto eintrag = plattform::pythonEintragImOrdner(voll);
      grund = "--python " + genannt + ": " +
              (eintrag ? tempo_texte::keinPython(eintrag->string()) : tempo_texte::keinPythonImOrdner(voll.string()));
      return std::nullopt;
    }
  } else if (!plattform::ausfuehrbareDatei(voll)) {
    grund = "--python " + genannt + ": " + voll.string() + " ist kein ausführbares Programm.";
    return std::nullopt;
  }
  // Asked here, where the person works, as their shell would start it: a program that is no Python is
  // said before anything runs.
  if (!plattform::echtesPython(python)) {
    grund = "--python " + genannt + ": " + tempo_texte::keinPython(python);
    return std::nullopt;
  }
  return python;
}

// Why no file can be written at `gewaehlt` (its folder missing, no folder, not writable, or a folder in its
// place), naming the folder by its full path and the cause; nothing when it can. A link is checked where it
// leads, as the writer follows it: a link into a missing folder names that folder, and the link.
std::optional<std::string> zielFehler(const std::filesystem::path& gewaehlt) {
  std::filesystem::path ziel = gewaehlt;
  std::string ueber;
  struct stat info {};
  if (::lstat(gewaehlt.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    int nummer = 0;
    const std::optional<std::filesystem::path> echt = plattform::atomar_name::aufloesen(gewaehlt, nummer);
    if (!echt)
      return "Der Verknüpfung " + vollerPfad(gewaehlt).string() + " lässt sich nicht folgen (" +
             plattform::fehlerGrund(nummer) + ").";
    ziel = *echt;
    ueber = " (dorthin führt die Verknüpfung " + vollerPfad(gewaehlt).string() + ")";
  }
  std::error_code f;
  if (std::filesystem::is_directory(ziel, f))
    return "An der Stelle " + vollerPfad(ziel).string() + ueber + " liegt ein Ordner.";
  const std::filesystem::path ordner = ziel.has_parent_path() ? ziel.parent_path() : std::filesystem::path(".");
  const std::string name = vollerPfad(ordner).string();
  const std::filesystem::file_type art = std::filesystem::status(ordner, f).type();
  if (art == std::filesystem::file_type::not_found) {
    // A file on the way in place of a folder says so.
    const std::string grund = f == std::errc::not_a_directory ? " (" + plattform::fehlerGrund(f) + ")" : "";
    return "Den Ordner " + name + " gibt es nicht" + grund + ueber + ".";
  }
  if (art == std::filesystem::file_type::none)
    return "In den Ordner " + name + ueber + " lässt sich nicht schreiben (" + plattform::fehlerGrund(f) + ").";
  if (art != std::filesystem::file_type::directory) return name + " ist kein Ordner" + ueber + ".";
  if (access(ordner.c_str(), W_OK | X_OK) != 0)
    return "In den Ordner " + name + ueber + " lässt sich nicht schreiben (" + plattform::fehlerGrund(errno) + ").";
  return std::nullopt;
}

// Ctrl-C: the run stops at its next step, the library call and the script under way at once.
gboolean unterbrechen(gpointer daten) {
  auto* lage = static_cast<std::pair<Tempo*, bool>*>(daten);
  lage->second = true;
  lage->first->abbrechen();
  plattform::kinderBeenden();
  return G_SOURCE_CONTINUE;
}

// The case list's private copy, removed when the program ends (also by a signal).
std::unique_ptr<plattform::EigenerOrdner> faelleKopie;

// SIGTERM, and SIGHUP of a closed terminal: the program ends as the signal would end it, its scripts first,
// with whatever they started, then the copy they read and the folders they worked in.
gboolean beenden(gpointer daten) {
  const int nummer = GPOINTER_TO_INT(daten);
  plattform::kinderBeenden();
  faelleKopie.reset();
  plattform::eigeneOrdnerEntfernen();
  std::signal(nummer, SIG_DFL);
  std::raise(nummer);
  return G_SOURCE_REMOVE;
}

// The case list named with --faelle, read once before anything runs, its bytes into `text`. Nothing when
// they are a case list, else why not, naming the list by its full path and the cause.
std::optional<std::string> faelleLesen(const std::string& faelle, std::string& text) {
  if (faelle.empty()) return "--faelle: Der Name der Datei ist leer.";
  std::string grund;
  std::optional<std::string> gelesen = tempo_faelle::lesen(vollerPfad(faelle), grund);
  if (!gelesen) return "--faelle " + faelle + ": " + grund;
  text = std::move(*gelesen);
  return std::nullopt;
}

// The bytes `text` read from the list named `faelle`, written into a private folder (`kopie`) for the
// library and the competitors to read. Nothing when that is done, else why not.
std::optional<std::string> faelleKopieren(const std::string& faelle, const std::string& text,
                                          std::filesystem::path& kopie) {
  faelleKopie = std::make_unique<plattform::EigenerOrdner>();
  if (faelleKopie->fehler()) return "--faelle " + faelle + ": " + *faelleKopie->fehler();
  kopie = faelleKopie->pfad() / "faelle.json";
  if (const auto f = plattform::schreibeAtomar(kopie, text))
    return "--faelle " + faelle + ": Die Schaltungen lassen sich nicht nach " + kopie.string() + " kopieren (" + *f +
           ").";
  return std::nullopt;
}

std::set<std::string> teile(const std::string& liste) {
  std::set<std::string> keys;
  std::stringstream s(liste);
  for (std::string k; std::getline(s, k, ',');)
    if (!k.empty()) keys.insert(k);
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the search and the run start their threads: the graphics drivers may change the environment as
  // they set up.
  Kern::treiberLaden();
  std::setlocale(LC_ALL, "");
  TempoUmfang umfang = TempoUmfang::kurz;
  std::string gegner = "alle";
  std::string html = "phasenhof-tempo.html";
  std::optional<std::string> faelle;
  std::vector<std::string> genannt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kAufruf;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << kAufruf;
      return 2;
    }
    const std::string wert = argv[++i];
    if (a == "--umfang") {
      const auto u = TempoUmfang::aus(wert);
      if (!u) return unverstanden("unbekannter Umfang „" + wert + "“ (möglich: kurz, normal, gruendlich)");
      umfang = *u;
    } else if (a == "--gegner") {
      gegner = wert;
      if (gegner != "alle" && gegner != "keine") {
        for (const std::string& k : teile(gegner)) {
          const bool bekannt = std::any_of(Gegner::arten().begin(), Gegner::arten().end(),
                                           [&](const GegnerArt& art) { return art.key == k; });
          if (!bekannt)
            return unverstanden("unbekannter Simulator „" + k + "“ (bekannt: " + bekannteKeys() +
                                "; oder alle, keine)");
        }
      }
    } else if (a == "--python") {
      genannt.push_back(wert);
    } else if (a == "--html") {
      html = wert;
    } else if (a == "--faelle") {
      faelle = wert;
    } else {
      std::cerr << kAufruf;
      return 2;
    }
  }

  if (html.empty()) return fehler("--html: Der Name der Datei ist leer.");
  if (const auto f = zielFehler(html)) return fehler("--html " + html + ": " + *f);
  if (const auto f = plattform::pruefeAtomar(html))
    return fehler("--html " + html + ": Der Bericht lässt sich nicht nach " + vollerPfad(html).string() +
                  " schreiben (" + *f + ").");

  TempoDienste dienste = TempoDienste::echt();
  if (gegner != "keine" && !genannt.empty()) {
    std::vector<std::string> pythons;
    for (const std::string& g : genannt) {
      std::string grund;
      const std::optional<std::string> python = genanntesPython(g, grund);
      if (!python) return fehler(grund);
      pythons.push_back(*python);
    }
    dienste.kandidaten = [pythons] { return plattform::pythonKandidaten(pythons); };
  }
  std::string faelleText;
  if (faelle) {
    if (const auto f = faelleLesen(*faelle, faelleText)) return fehler(*f);
  }
  Tempo t(std::move(dienste));
  t.setzeUmfang(umfang);
  std::pair<Tempo*, bool> unterbrochen{&t, false};
  g_unix_signal_add(SIGINT, unterbrechen, &unterbrochen);
  g_unix_signal_add(SIGTERM, beenden, GINT_TO_POINTER(SIGTERM));
  plattform::beiAufgelegtemTerminal(beenden, GINT_TO_POINTER(SIGHUP));

  if (gegner != "keine") {
    std::cerr << "Suche Python-Umgebungen …\n";
    t.suchen();
    warteBis([&] { return !t.suchtPython(); });
    if (unterbrochen.second) {
      std::cerr << "phasenhof-tempo: abgebrochen\n";
      return 130;
    }
    // The search could not look (the script has no place to run): said, with the way to measure without
    // competitors, and nothing is measured.
    if (t.ohneSuche()) return fehler(*t.ohneSuche() + " Mit „--gegner keine“ misst phasenhof-tempo den Kern allein.");
    std::set<std::string> gefunden;
    for (const Gegner& g : t.gefunden()) {
      std::cerr << "  " << g.name << " " << g.version << " (" << g.python << ")\n";
      gefunden.insert(g.key);
    }
    if (gefunden.empty()) std::cerr << "  kein anderer Simulator gefunden\n";
    const std::string gefragt = tempo_texte::gefragt(t.gefragt().value_or(std::vector<std::string>{}));
    if (gegner != "alle") {
      const std::set<std::string> gewuenscht = teile(gegner);
      for (const std::string& k : gewuenscht)
        if (!gefunden.count(k)) {
          const auto art = std::find_if(Gegner::arten().begin(), Gegner::arten().end(),
                                        [&](const GegnerArt& a) { return a.key == k; });
          return fehler("nicht gefunden: " + k + " (" + art->name + "). " + gefragt);
        }
      t.setzeGewaehlt(gewuenscht);
    } else if (gefunden.size() < Gegner::arten().size()) {
      std::cerr << "  " << gefragt << "\n";
    }
  }

  t.signal_schritt_changed().connect([&] {
    if (!t.schritt().empty()) std::cerr << "[" << t.erledigt() << "/" << t.gesamt() << "] " << t.schritt() << "\n";
  });
  // The list is read once, at the start: the library times those bytes, and competitors read them from a
  // private copy, so all of them time the same cases, however the file changes during the search or the run.
  if (faelle) {
    std::filesystem::path liste = vollerPfad(*faelle);
    if (!t.gewaehlt().empty())
      if (const auto f = faelleKopieren(*faelle, faelleText, liste)) return fehler(*f);
    t.setzeFaelle(liste, std::move(faelleText));
  }
  t.starten();
  if (!t.laeuft()) return fehler(t.meldung().value_or("Die Messung ließ sich nicht starten."));
  warteBis([&] { return !t.laeuft(); });
  if (t.meldung()) std::cerr << *t.meldung() << "\n";

  const TempoBericht& b = *t.bericht();
  for (const TempoFall& f : b.faelle) {
    std::cout << f.fall << ": Kern exakt " << tempo_bericht_text::zeitText(f.exakt()) << ", einfach " << tempo_bericht_text::zeitText(f.einfach());
    for (const Gegner& g : b.gegner) {
      auto z = f.gegner.find(g.key);
      if (z == f.gegner.end()) continue;
      std::cout << ", " << g.name << " " << tempo_bericht_text::zeitDesGegners(z->second);
    }
    std::cout << "\n";
  }
  // Each competitor as its tile in the window and the report says it, with the same figures: who was faster,
  // by how much, in how many cases.
  for (const Kachel& k : tempo_bericht::kacheln(b))
    std::cout << k.gegner.name << ": " << tempo_bericht_text::kachelSatz(k) << " "
              << tempo_bericht_text::kachelZaehlung(k) << "\n";
  for (const std::string& h : b.hinweise) std::cout << "Hinweis: " << h << "\n";
  std::cout << "Dauer: " << tempo_bericht_text::zeitText(b.dauer) << (b.vollstaendig ? "" : " (abgebrochen)") << "\n";

  // Each file is said once: where it lies when written, why not when it was not (a stored report that
  // failed is part of the model's message above).
  int status = t.nichtGespeichert() ? 1 : 0;
  if (!t.nichtGespeichert()) std::cerr << "Bericht: " << (tempo_ablage::ordner() / "letzter.json").string() << "\n";
  if (auto f = plattform::schreibeAtomar(html, tempo_bericht::html(b)))
    status = fehler("Der HTML-Bericht ließ sich nicht schreiben: " + vollerPfad(html).string() + " (" + *f + ")");
  else
    std::cerr << "HTML: " << html << "\n";
  // A run that Ctrl-C cut short ends as the shell tells an interrupted program, so that a script does not
  // take its report for a whole measurement.
  return b.vollstaendig ? status : 128 + SIGINT;
}
