// Small JSON reader and string writer for the part files, setups and result of steinaufbau.
// A J owns its whole tree by value; object members keep file order and duplicate keys. Errors are
// std::runtime_error with German texts ("JSON: <what> an Stelle <byte>").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuzazid {

struct J {
  enum : std::int32_t { Null = 0, Zahl = 1, Text = 2, Wahr = 3, Falsch = 4, Liste = 5, Objekt = 6 };

  std::int32_t art = Null;
  double zahl = 0;
  std::string text;
  std::vector<J> liste;
  std::vector<std::pair<std::string, J>> glieder;

  // Defined where J is complete: the member containers hold J itself.
  J();
  J(const J&);
  J(J&&) noexcept;
  J& operator=(const J&);
  J& operator=(J&&) noexcept;
  ~J();

  // The first member with exactly this key, or nullptr (also for values that are not objects).
  const J* finde(std::string_view schluessel) const;
};

class JsonLeser {
 public:
  explicit JsonLeser(std::string_view text) : text_(text) {}

  J wert();
  void ende();
  std::string wort();
  [[noreturn]] void fehler(const std::string& meldung) const;

  std::size_t pos = 0;

 private:
  J wert_in_tiefe(int tiefe);
  void leerraum();
  void code_punkt(std::string& ziel);
  unsigned vier_hexziffern();

  std::string_view text_;
};

// Reads a whole file of at most kDateiHoechstens bytes and parses exactly one value from it. Fails with
// "Datei nicht lesbar: <pfad>" (also for a directory) or "Datei zu gross: <pfad> (hoechstens 64 MiB)".
inline constexpr std::size_t kDateiHoechstens = std::size_t{64} << 20;
J json_datei(const std::string& pfad);

// The text as a JSON string literal. Control characters are escaped and byte sequences that are not
// UTF-8 become U+FFFD, so the result is always a valid JSON string.
std::string json_text(std::string_view text);

}  // namespace zuzazid
