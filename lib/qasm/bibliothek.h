// The gate names every program knows: OpenQASM names that map straight onto native instructions, and the
// built-in library of definitions ("qelib1.inc" and "stdgates.inc" gates). Built once on first use under
// thread-safe initialisation, then read-only.
#pragma once

#include <map>
#include <string>

#include "qasm/leser.h"

namespace ph::qasm::detail {

struct Nativ {
  std::string native_name;
  int params;
  int qubits;
};

// OpenQASM name (case matters) -> native instruction.
const std::map<std::string, Nativ, std::less<>>& nativ();

// The library text: one definition per line from line 2 on.
extern const char* const BIBLIOTHEK;

// The library's definitions, read from BIBLIOTHEK, each with its body tokens.
const std::map<std::string, Def, std::less<>>& bibliothek();

}  // namespace ph::qasm::detail
