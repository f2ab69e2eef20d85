// The names the atomic writer uses: the file a target's bytes go to (the target after its links) and the
// names of its temporary files: ".", the target's name, the mark ".phasenhof-tmp-", then kZufallsZeichen
// small letters or digits (".vorgaben.ini.phasenhof-tmp-k3x9q2m7a1zb"), kept within the folder's limit for a
// name. No copy a person makes carries the mark. Shared by the writer and by the removal of what a save
// that died left behind (plattform/atomar_reste.h), so both agree on every name. Pure but for reading links
// and folders and the folder's name limit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plattform::atomar_name {

inline constexpr std::string_view kMarke = ".phasenhof-tmp-";
inline constexpr std::size_t kZufallsZeichen = 12;
// The characters of the random ending.
inline constexpr std::string_view kZeichen = "0123456789abcdefghijklmnopqrstuvwxyz";

// `ziel` after its symbolic links, each link's text taken from the folder that link really lies in (that
// folder's own links followed too), as the system does when it opens `ziel`; a dangling link answers the
// file it names. The folder of the answer is free of links where it exists. Nothing, with the errno in
// `fehler`, when a link cannot be read or more than 40 follow one another.
std::optional<std::filesystem::path> aufloesen(const std::filesystem::path& ziel, int& fehler);

// The longest name a file in `ordner` may have (NAME_MAX where the folder does not say).
std::size_t namensGrenze(const std::filesystem::path& ordner);

// The temporary names' start for a file `name` in `ordner`: "." + name + kMarke; a name too long for that
// is cut (at a character's start) so that the whole temporary name stays within the folder's name limit.
std::string praefix(const std::filesystem::path& ordner, const std::string& name);

// Whether `teil` is an ending the writer draws: exactly kZufallsZeichen characters of kZeichen.
bool istZufallsTeil(std::string_view teil);

// Whether `eintrag` is one of the temporary names that start with `praefix`.
bool istTemporaer(std::string_view eintrag, std::string_view praefix);

// The target's name in a temporary name of any target (as praefix cut it), nothing for every other name.
std::optional<std::string> zielname(std::string_view eintrag);

}  // namespace plattform::atomar_name
