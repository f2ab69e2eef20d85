// The benchmark model. So far the part that other subsystems share: the Python interpreters found on this
// computer (kandidaten.cpp).
#pragma once

#include <string>
#include <vector>

class Tempo {
 public:
  // The Python interpreters on this computer, in a fixed order, each an executable file at the time of
  // the call, without duplicates; may be empty. Reads only the file system and the settings; any thread.
  static std::vector<std::string> kandidaten();
  // The interpreters the user added (settings key "tempoPython"), in stored order.
  static std::vector<std::string> eigenePythons();
};
