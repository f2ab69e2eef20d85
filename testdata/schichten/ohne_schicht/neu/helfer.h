#include "plattform/marke.h"
