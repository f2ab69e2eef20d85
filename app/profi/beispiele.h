// The Pro window's example programs, read once per process from the shipped "profi-beispiele.json" (a JSON
// array of {"titel", "format", "text"}). A missing, unreadable, empty or invalid file gives the built-in
// list of one example, "Bell-Paar", so the list is never empty.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "profi/programm_format.h"

struct Beispiel {
  std::string titel;
  ProgrammFormat format = ProgrammFormat::qasm;
  std::string text;

  friend bool operator==(const Beispiel&, const Beispiel&) = default;
};

namespace Beispiele {

// The process's list: the resource file, read on first use.
const std::vector<Beispiel>& liste();

// The list a file gives, or the built-in list.
std::vector<Beispiel> ausDatei(const std::filesystem::path& datei);

// The one built-in example.
Beispiel bellPaar();

}  // namespace Beispiele
