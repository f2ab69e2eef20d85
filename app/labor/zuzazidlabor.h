// The lab's folders and its tolerant readers: files, JSON documents and JSON numbers, plus the number text
// of every job line and command-line argument the lab writes. Nothing here throws; every reader turns a
// failure into absent. Safe on any thread; the locations are fixed on first use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Zuzazidlabor {

// "diamantlabor" in the application's resource folder: the lab's read-only data.
const std::filesystem::path& wurzel();
// The folder of the lab's command-line programs: ../libexec/phasenhof/ beside the running program.
const std::filesystem::path& helfer();

// `name` (may hold "/") below `ordner`, the lab root unless a caller (a test) gives its own.
std::filesystem::path datei(std::string_view name, const std::filesystem::path& ordner = wurzel());

// All bytes of the file, or absent when it is missing or unreadable.
std::optional<std::string> lies(std::string_view name, const std::filesystem::path& ordner = wurzel());

// The file parsed as JSON whose top level is an object or an array; absent otherwise.
std::optional<nlohmann::json> json(std::string_view name, const std::filesystem::path& ordner = wurzel());

// A JSON number (integral or not) as a double; absent for Booleans, null, texts, arrays, objects and nullptr.
std::optional<double> zahl(const nlohmann::json* wert);
std::optional<double> zahl(const nlohmann::json& wert);

// A number for job lines and command lines: whole values below 1e16 with exactly one decimal ("470.0",
// "-0.0"), every other finite value as the shortest text that reads back the same ("0.25", "1e+16",
// "2.5e-05"); "nan", "inf", "-inf". Independent of the process locale.
std::string r(double x);

}  // namespace Zuzazidlabor
