// The folder the report's files are written into for sharing ("Teilen", "Sichern …", the e-mail to the
// maker): "PhasenhofTempo" in the user's own temporary folder (plattform/eigener_temporaerordner.h), which
// goes when the program ends and when the stored data are deleted. Main thread.
#pragma once

#include <vector>

#include "plattform/dateien.h"

namespace tempo_dateien {

// Removes the folder with the files written for sharing; answers it with the cause when it stays.
std::vector<plattform::Geblieben> entfernen();

}  // namespace tempo_dateien
