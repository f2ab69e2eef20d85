#include "dienste/werkstatt.h"
#include "profi/views/ansicht.h"
#include "tempo/fenster/tempo_fenster.h"
