#include "labor/../profi/rechnen.h"
