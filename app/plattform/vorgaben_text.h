// How the bytes of the settings file become the text the key file loads. Read past at no loss: a leading
// UTF-8 byte-order mark, and lines before the first group, which the key-file format cannot hold there
// (they stay as comments). Anything else makes the file damaged: bytes that are not UTF-8, a line the
// format cannot hold, a value that does not read as text, a last line without its line end (a cut file);
// then only the lines the format holds are kept, and the caller keeps the original aside.
#pragma once

#include <string>
#include <string_view>

namespace plattform::vorgaben_text {

struct Gelesen {
  std::string text;          // loads as a key file
  bool beschaedigt = false;  // the file held more than `text`
};

Gelesen lesen(std::string_view bytes);

}  // namespace plattform::vorgaben_text
