// How the bytes of the settings file become the text the key file loads. Read past at no loss: a leading
// UTF-8 byte-order mark, and lines before the first group, which the key-file format cannot hold there
// (they stay as comments). Anything else makes the file damaged: bytes that are not UTF-8, a line the
// format cannot hold, a value that does not read as text, a last line without its line end (a cut file);
// then only the lines the format holds are kept, and the caller keeps the original aside. Which texts the
// key file's writer writes so that they read back equal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plattform::vorgaben_text {

struct Gelesen {
  std::string text;          // loads as a key file
  bool beschaedigt = false;  // the file held more than `text`
};

Gelesen lesen(std::string_view bytes);

// Why the key file cannot hold the text (a German sentence), or nothing when it reads back equal: it must
// be UTF-8 without a null byte, and must not begin with a form feed (the reader skips that as white space;
// the writer has no escape for it).
std::optional<std::string> nichtHaltbar(std::string_view wert);
// The same for a list of texts (only its first text begins the line).
std::optional<std::string> nichtHaltbar(const std::vector<std::string>& werte);

}  // namespace plattform::vorgaben_text
