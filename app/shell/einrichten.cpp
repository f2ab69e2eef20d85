#include "shell/einrichten.h"

bool Einrichten::nichtInstalliert() { return nichtInstalliert(Orte::diese().wurzel); }

bool Einrichten::bitteInstallieren() { return nichtInstalliert(); }
