#include "plattform/programm_ende.h"

#include "plattform/eigener_ordner.h"
#include "plattform/kindprozess.h"

namespace plattform {

void endeAufraeumen() {
  // The children first, so that none writes into a folder while it goes.
  kinderBeenden();
  eigeneOrdnerEntfernen();
}

}  // namespace plattform
