// Outside text quoted in an error message: at most a few hundred characters of it, then "…", so that no
// message or reply grows with what a user or a client sent. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gemeinsam {

// The most characters (UTF-8 code points; a byte that belongs to none counts as one) a quote keeps.
inline constexpr size_t kZitatHoechstens = 200;

// `text` unchanged when it has at most kZitatHoechstens characters; otherwise its first kZitatHoechstens
// characters followed by "…". A cut never splits a character.
std::string zitat(std::string_view text);

}  // namespace gemeinsam
