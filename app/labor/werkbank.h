// The workbench's one entry: every request of the workbench pages below "/zuzazid/werkbank/labor" becomes one
// reply. "POST" (exactly) takes the computing road, every other method the reading road. Never throws; safe
// from several threads at once; a computing request may take long, so never call it on the main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "gemeinsam/lieferung.h"
#include "labor/werkbank_tisch.h"

namespace Werkbank {

// `weg` is the path below the lab prefix, beginning with "/". Tests give their own lab root or table.
Lieferung antwort(const std::string& methode, const std::string& weg, const std::optional<std::string>& koerper);
Lieferung antwort(const std::string& methode, const std::string& weg, const std::optional<std::string>& koerper,
                  const std::filesystem::path& wurzel);
Lieferung antwort(const std::string& methode, const std::string& weg, const std::optional<std::string>& koerper,
                  const Tisch& tisch);

}  // namespace Werkbank
