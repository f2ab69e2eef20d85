// The reader's place in its tokens: the user's text, tokenized a small window at a time as the reader moves
// on, so that no text is held as tokens in full, or for a while a stored list (a definition body). One
// `Strom` per read, used by one thread; the text must outlive it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "qasm/token.h"

namespace ph::qasm::detail {

class Strom {
 public:
  explicit Strom(std::string_view text);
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

  // A place in the tokens, to read a stored list for a while and come back.
  struct Stelle {
    const std::vector<Token>* liste;
    std::size_t pos;
  };
  Stelle stelle() const { return {liste_, pos_}; }
  void setzen(Stelle s) {
    liste_ = s.liste;
    pos_ = s.pos;
  }
  // Reads `liste` (which ends with an end token) from its start.
  void lies(const std::vector<Token>& liste) { setzen({&liste, 0}); }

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
};

}  // namespace ph::qasm::detail
