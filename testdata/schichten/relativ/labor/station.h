#include "plattform/ressourcen.h"
#include "../profi/rechnen.h"
