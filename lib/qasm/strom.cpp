#include "qasm/strom.h"

#include <algorithm>

namespace ph::qasm::detail {

namespace {

// Tokens in the window: enough that refills are rare, few enough to stay in the cache.
constexpr std::size_t kFenster = 512;

}  // namespace

Strom::Strom(std::string_view text) : zerleger_(text) {
  fenster_.reserve(kFenster);
  nachladen();
}

Strom::Strom(std::string_view text, int zeile, int ende_zeile, std::size_t tokens)
    : zerleger_(text, zeile), ende_zeile_(ende_zeile) {
  fenster_.reserve(std::min(tokens, kFenster));
  nachladen();
}

void Strom::nachladen() {
  if (fertig_) return;
  // The token before the current one stays for vorige_zeile.
  const std::size_t weg = pos_ > 0 ? pos_ - 1 : 0;
  fenster_.erase(fenster_.begin(), fenster_.begin() + static_cast<std::ptrdiff_t>(weg));
  pos_ -= weg;
  try {
    while (fenster_.size() < kFenster && !fertig_) {
      fenster_.push_back(zerleger_.naechstes());
      fertig_ = fenster_.back().kind == tok::end;
      if (fertig_ && ende_zeile_ >= 0) fenster_.back().line = ende_zeile_;
    }
  } catch (...) {
    kaputt_ = true;
    throw;
  }
}

void Strom::rest_pruefen() {
  if (fertig_ || kaputt_) return;
  kaputt_ = true;  // whatever happens now, the window is not refilled again
  while (zerleger_.naechstes().kind != tok::end) {
  }
}

}  // namespace ph::qasm::detail
