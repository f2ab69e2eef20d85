#include "shell/steuerung.h"
#include "gui_hilfe.h"
