// The desktop's list of recently used files (recently-used.xbel in the user's data folder, which the open
// dialogs of every application show as "Zuletzt verwendet"): the file panels of this application add each
// file the person opens or saves there, under the application's name. Main thread, GTK started.
#pragma once

#include <vector>

#include "plattform/dateien.h"

namespace zuletzt_verwendet {

// Takes this application's name off every entry of the list, in the list's file at once and in the
// process's own copy: an entry only this application added goes, one another application added too stays
// for that one. Answers what stayed: the list's file with the cause when it could not be read or written.
std::vector<plattform::Geblieben> vergessen();

}  // namespace zuletzt_verwendet
