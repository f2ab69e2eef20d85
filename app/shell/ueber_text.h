// The texts of the About box, built from the library's version and capability answer and the thread count.
// Pure; the box itself is ueber.h.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace ueber {

// "Phasenhof 0.9 Beta" outside the store edition, else "Phasenhof " + the version.
std::string nachricht(bool store, const std::string& fassung);

// The informative text: maker, computing core, the graphics lines when the capability answer names a
// graphics device with its dense widths, the processor's threads, then terms and contact.
std::string text(const std::string& kernVersion, const nlohmann::json& faehigkeiten, int threads);

}  // namespace ueber
