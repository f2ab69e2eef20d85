/*
 * Maps an errno value to its phrase in one switch and sends error codes through that same switch
 * when their value is an errno, so one cause reads alike however it was reported.
 */
#include "plattform/fehlergrund.h"

#include <cerrno>
#include <cstring>

namespace plattform {

std::string fehlerGrund(int nummer) {
  switch (nummer) {
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case ENOSPC:
      return "Datenträger voll";
    case EDQUOT:
      return "Speicherkontingent erschöpft";
    case ENAMETOOLONG:
      return "Name zu lang";
    case ENOENT:
      return "Ordner nicht vorhanden";
    case EROFS:
      return "schreibgeschütztes Dateisystem";
    case ENOTDIR:
      return "ein Teil des Pfads ist kein Ordner";
    case EEXIST:
      return "bereits vorhanden";
    case EISDIR:
      return "an dieser Stelle liegt ein Ordner";
    case ELOOP:
      return "zu viele Verweise hintereinander";
    case EMLINK:
      return "zu viele Verknüpfungen";
    case EFBIG:
      return "Datei zu groß";
    case EIO:
      return "Ein-/Ausgabefehler des Datenträgers";
    case EMFILE:
    case ENFILE:
      return "zu viele offene Dateien";
    case EBUSY:
    case ETXTBSY:
      return "wird gerade benutzt";
    case EXDEV:
      return "liegt auf einem anderen Dateisystem";
    case ENOTEMPTY:
      return "Ordner nicht leer";
    case ENOMEM:
      return "zu wenig Arbeitsspeicher";
    // Values without a case, EPROTO or 0 for instance, go on to the system's text below.
    default:
      break;
  }
  // On the stack, so concurrent calls share no buffer; the return copies the text into the string
  // before the buffer goes.
  char puffer[256];
  // The GNU strerror_r answers its text, in `puffer` or elsewhere.
  return strerror_r(nummer, puffer, sizeof puffer);
}

std::string fehlerGrund(const std::error_code& fehler) {
  // On POSIX both categories carry errno values; another category's number could match an
  // unrelated case by chance.
  if (fehler.category() == std::generic_category() || fehler.category() == std::system_category())
    return fehlerGrund(fehler.value());
  return fehler.message();
}

}  // namespace plattform
