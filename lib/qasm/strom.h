// A place in tokens: a text (the user's, or a definition body's bytes in it), tokenized a small window at a
// time as the reader moves on, so that no text is held as tokens in full, or a stored list (a library
// body). Used by one thread; the text or list must outlive it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "qasm/token.h"

namespace ph::qasm::detail {

class Strom {
 public:
  explicit Strom(std::string_view text);
  // The bytes of a definition body, which start on line `zeile`; the end token carries `ende_zeile` (the line
  // of the body's last token). `tokens`, the body's token count, only sizes the first window.
  Strom(std::string_view text, int zeile, int ende_zeile, std::size_t tokens);
  // A stored list that ends with an end token.
  explicit Strom(const std::vector<Token>& liste) : zerleger_(std::string_view()), liste_(&liste), fertig_(true) {}
  Strom(const Strom&) = delete;
  Strom& operator=(const Strom&) = delete;

  const Token& aktuell() const { return (*liste_)[pos_]; }
  // The token after the current one; only while the current one is not the end.
  const Token& danach() const { return (*liste_)[pos_ + 1]; }
  // The line of the token before the current one; only after a step.
  int vorige_zeile() const { return (*liste_)[pos_ - 1].line; }
  // One token on; never past the end.
  void weiter() {
    if (++pos_ + 1 >= liste_->size() && liste_ == &fenster_) nachladen();
  }

  // Tokenizes the rest of the text without keeping it, so that a fault of the tokenizer further on wins over
  // a fault the reader found before it (the text is refused for the first of its bytes it cannot read, as if
  // it had been tokenized in full first). Does nothing when the tokenizer has failed already.
  void rest_pruefen();

 private:
  void nachladen();

  Zerleger zerleger_;
  std::vector<Token> fenster_;
  const std::vector<Token>* liste_ = &fenster_;
  std::size_t pos_ = 0;
  bool fertig_ = false;  // the window holds the end token
  bool kaputt_ = false;  // the tokenizer threw
  int ende_zeile_ = -1;  // the end token's line, when not the tokenizer's
};

}  // namespace ph::qasm::detail
