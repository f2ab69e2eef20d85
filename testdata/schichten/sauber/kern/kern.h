#include "plattform/maschine.h"
