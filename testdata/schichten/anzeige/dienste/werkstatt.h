#include <string>
#include <gtkmm/window.h>
