// Work for the main thread: the item runs once, soon, on the thread that runs the process's default GLib
// main context (the GTK main loop). Callable from any thread; items run in the order given.
#pragma once

#include <functional>

namespace plattform {

void aufHauptschleife(std::function<void()> arbeit);

}  // namespace plattform
