#include <sys/stat.h>
#include "gemeinsam/json_ganzzahl.h"
#include "plattform/ressourcen.h"
#include "../gemeinsam/json_ganzzahl.h"
