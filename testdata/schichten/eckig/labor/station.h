#include <string>
#include <profi/rechnen.h>
