#include "dienste/werkstatt.h"
#include "labor/werkbank.h"
#include "profi/views/ansicht.h"
#include "tempo/fenster/tempo_fenster.h"
