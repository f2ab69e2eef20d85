#include "shell/einrichten.h"

bool Einrichten::nichtInstalliert() { return false; }

bool Einrichten::bitteInstallieren() { return nichtInstalliert(); }

