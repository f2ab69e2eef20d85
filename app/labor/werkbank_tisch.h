// Where a workbench computation finds its things: the lab root (catalogue), the program runner and the
// worker count passed to the programs. The application uses the defaults; tests give their own root and a
// runner with short limits, the benchmark its own worker counts.
#pragma once

#include <filesystem>
#include <string>

#include "labor/werkbank_programm.h"
#include "labor/zuzazidlabor.h"

namespace Werkbank {

struct Tisch {
  std::filesystem::path wurzel = Zuzazidlabor::wurzel();
  Programme* programme = &Programme::geteilt();
  std::string threads = Werkbank::threads();
};

}  // namespace Werkbank
