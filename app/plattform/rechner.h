// Facts about this machine: the processor cores this process may run on (its affinity mask, else the
// cores online; at least 1).
#pragma once

namespace plattform {

long aktiveKerne();

}  // namespace plattform
