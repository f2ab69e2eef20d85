// The names the atomic writer uses: the file a target's bytes go to (the target after its links) and the
// names of its temporary files (".", the target's name, ".", then kZufallsZeichen letters or digits drawn so
// that no three of one kind stand in a row), kept within the folder's limit for a name. Shared by the writer
// and by the removal of what an interrupted save left behind, so both agree on every name. Pure but for
// reading links and folders and the folder's name limit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plattform::atomar_name {

inline constexpr std::size_t kZufallsZeichen = 8;

// `ziel` after its symbolic links, each link's text taken from the folder that link really lies in (that
// folder's own links followed too), as the system does when it opens `ziel`; a dangling link answers the
// file it names. The folder of the answer is free of links where it exists. Nothing, with the errno in
// `fehler`, when a link cannot be read or more than 40 follow one another.
std::optional<std::filesystem::path> aufloesen(const std::filesystem::path& ziel, int& fehler);

// The longest name a file in `ordner` may have (NAME_MAX where the folder does not say).
std::size_t namensGrenze(const std::filesystem::path& ordner);

// The temporary names' start for a file `name` in `ordner`: "." + name + "."; a name too long for that is
// cut (at a character's start) so that the whole temporary name stays within the folder's name limit.
std::string praefix(const std::filesystem::path& ordner, const std::string& name);

// Whether `teil` is an ending the writer draws: kZufallsZeichen ASCII letters or digits, no three of one
// kind (capital, small letter, digit) in a row. People name their copies with words, numbers and dates
// ("Backup01", "original", "Kopie001", "20241214"): a word of three small letters or capitals, a number of
// three digits. About half of all evenly drawn endings, as earlier versions drew them, have no such run; the
// writer draws until its ending is one of them, so each of its own leftovers is found, and half the older.
bool istZufallsTeil(std::string_view teil);

// Whether `eintrag` is one of the temporary names that start with `praefix`.
bool istTemporaer(const std::string& eintrag, const std::string& praefix);

}  // namespace plattform::atomar_name
