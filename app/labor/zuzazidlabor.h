// The diamond lab's folders and its tolerant file readers: the read-only lab data in the application's
// resources, the folder of the lab's command-line programs, and files and JSON documents below a lab root.
// Nothing here throws; every reader turns a failure into absent. Safe on any thread; the locations are
// fixed on first use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Zuzazidlabor {

// The name of the lab's data folder, in the application's resources and in the source tree's data/.
inline constexpr std::string_view datenordner = "diamantlabor";

// The lab data in the application's resource folder (datenordner there).
const std::filesystem::path& wurzel();
// The folder of the lab's command-line programs: ../libexec/phasenhof/ beside the running program.
const std::filesystem::path& helfer();

// `name` (may hold "/") below `ordner`, the lab root unless a caller (a test) gives its own.
std::filesystem::path datei(std::string_view name, const std::filesystem::path& ordner = wurzel());

// All bytes of the file, or absent when it is missing or unreadable.
std::optional<std::string> lies(std::string_view name, const std::filesystem::path& ordner = wurzel());

// The file parsed as JSON whose top level is an object or an array; absent otherwise.
std::optional<nlohmann::json> json(std::string_view name, const std::filesystem::path& ordner = wurzel());

}  // namespace Zuzazidlabor
