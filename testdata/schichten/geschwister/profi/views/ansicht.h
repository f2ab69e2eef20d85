#include "tempo/fenster/tempo_fenster.h"
