#include "shell/steuerung.h"
#include "gui_testhilfe.h"
