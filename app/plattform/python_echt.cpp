#include "plattform/python_echt.h"

#include <vector>

#include "plattform/kindprozess.h"
#include "plattform/python_kandidaten.h"

namespace plattform {

namespace {

// Prints "1" or "0" (kPythonVerwaltet) on a line, then sys.executable as the file system's bytes.
std::string frage() {
  return std::string("import os,sys,sysconfig; sys.stdout.buffer.write(b'%d\\n' % bool(") + kPythonVerwaltet +
         ") + os.fsencode(sys.executable))";
}

}  // namespace

std::optional<EchtesPython> echtesPython(const std::string& python, std::chrono::milliseconds grenze) {
  KindAuftrag auftrag;
  auftrag.programm = python;
  // Isolated (-I): neither a module in the working folder nor a PYTHON* variable stands in for the
  // standard library the question imports; the shim in front of it still chooses by that folder.
  auftrag.argumente = {"-I", "-c", frage()};
  auftrag.fehler = Fehlerausgabe::verwerfen;
  auftrag.grenze = grenze;
  auftrag.nachfrist = std::chrono::milliseconds(500);
  auftrag.bisAusgabeZu = false;
  const KindErgebnis e = kindLaufen(auftrag);
  if (!e.gestartet || e.zeitUeberschritten || e.status != 0) return std::nullopt;
  const std::string& aus = e.ausgabe;
  if (aus.size() < 3 || (aus[0] != '0' && aus[0] != '1') || aus[1] != '\n') return std::nullopt;
  EchtesPython echt{aus.substr(2), aus[0] == '1'};
  if (echt.pfad.front() != '/' || echt.pfad.find('\0') != std::string::npos || !ausfuehrbareDatei(echt.pfad))
    return std::nullopt;
  return echt;
}

}  // namespace plattform
