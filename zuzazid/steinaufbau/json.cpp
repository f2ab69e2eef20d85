/*
 * Reads JSON by recursive descent into a tree of J values, and quotes text for output. The reader
 * keeps one position in the text: each method starts there and moves it past what it has read, and
 * errors report it as a byte offset. For a whole document wert must be followed by ende, since
 * wert stops after the first value; json_datei does both after loading the file under a size
 * limit.
 */
#include "zuzazid/steinaufbau/json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "numtext/json_escape.h"
#include "zuzazid/steinaufbau/zahl.h"

namespace zuzazid {

namespace {

// Deeper nesting than this is refused so that hostile input cannot exhaust the stack.
constexpr int kMaxTiefe = 256;

bool ist_leer(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

int hexwert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point up to 0x10FFFF that is not a surrogate half; code_punkt ensures both. The
// lead byte carries the high bits and each further byte six more: 0xE4 gives 0xC3 (0xC0 | 3) and
// 0xA4 (0x80 | 0x24).
void utf8_anhaengen(std::string& ziel, std::uint32_t cp) {
  if (cp < 0x80) {
    ziel += static_cast<char>(cp);
  } else if (cp < 0x800) {
    ziel += static_cast<char>(0xC0 | (cp >> 6));
    ziel += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    ziel += static_cast<char>(0xE0 | (cp >> 12));
    ziel += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    ziel += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    ziel += static_cast<char>(0xF0 | (cp >> 18));
    ziel += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    ziel += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    ziel += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

J::J() = default;
J::J(const J&) = default;
// The noexcept matters for growth: std::vector moves its elements to new storage instead of
// copying whole subtrees.
J::J(J&&) noexcept = default;
J& J::operator=(const J&) = default;
J& J::operator=(J&&) noexcept = default;
J::~J() = default;

// Linear search in reading order. Duplicate keys are all kept by the reader and the first one wins
// here. The pointer refers into this object and is valid only while its members stay unchanged.
const J* J::finde(std::string_view schluessel) const {
  for (const auto& [k, v] : glieder) {
    if (k == schluessel) return &v;
  }
  return nullptr;
}

void JsonLeser::fehler(const std::string& meldung) const {
  throw std::runtime_error("JSON: " + meldung + " an Stelle " + std::to_string(pos));
}

void JsonLeser::leerraum() {
  while (pos < text_.size() && ist_leer(text_[pos])) ++pos;
}

J JsonLeser::wert() { return wert_in_tiefe(0); }

J JsonLeser::wert_in_tiefe(int tiefe) {
  leerraum();
  if (pos >= text_.size()) fehler("Ende erreicht");
  // The outermost value has depth 0, so 256 nested lists pass when the innermost is empty, while a
  // value inside that one would be at depth 256 and is refused.
  if (tiefe >= kMaxTiefe) fehler("zu tief verschachtelt");
  J j;
  const char c = text_[pos];
  if (c == '"') {
    j.art = J::Text;
    j.text = wort();
  } else if (c == '{') {
    j.art = J::Objekt;
    ++pos;
    leerraum();
    // The empty object is handled before the loop because the loop insists on a key. For the same
    // reason {"a":1,} fails: after the comma wort finds a brace instead of a quotation mark.
    if (pos < text_.size() && text_[pos] == '}') {
      ++pos;
      return j;
    }
    for (;;) {
      leerraum();
      std::string schluessel = wort();
      leerraum();
      if (pos >= text_.size() || text_[pos] != ':') fehler("Doppelpunkt erwartet");
      ++pos;
      J glied = wert_in_tiefe(tiefe + 1);
      j.glieder.emplace_back(std::move(schluessel), std::move(glied));
      leerraum();
      if (pos < text_.size() && text_[pos] == ',') {
        ++pos;
      } else if (pos < text_.size() && text_[pos] == '}') {
        ++pos;
        return j;
      } else {
        fehler("Komma oder Klammer erwartet");
      }
    }
  } else if (c == '[') {
    j.art = J::Liste;
    ++pos;
    leerraum();
    if (pos < text_.size() && text_[pos] == ']') {
      ++pos;
      return j;
    }
    for (;;) {
      // A closing bracket straight after a comma ends up in the number branch and is refused
      // there.
      j.liste.push_back(wert_in_tiefe(tiefe + 1));
      leerraum();
      if (pos < text_.size() && text_[pos] == ',') {
        ++pos;
      } else if (pos < text_.size() && text_[pos] == ']') {
        ++pos;
        return j;
      } else {
        fehler("Komma oder Klammer erwartet");
      }
    }
  } else if (text_.substr(pos, 4) == "true") {
    // Just the four letters are compared; in truex the x is left for the caller, which finds
    // neither comma, bracket nor end and reports it.
    j.art = J::Wahr;
    pos += 4;
  } else if (text_.substr(pos, 5) == "false") {
    j.art = J::Falsch;
    pos += 5;
  } else if (text_.substr(pos, 4) == "null") {
    j.art = J::Null;
    pos += 4;
  } else {
    // Infinity and not-a-number are refused here: they have no JSON form and would poison every
    // value computed from them.
    const std::size_t n = zahl_lesen(text_.substr(pos), j.zahl);
    if (n == 0) fehler("Zahl erwartet");
    j.art = J::Zahl;
    // n is the number of characters the number took up, so reading goes on right behind it.
    pos += n;
  }
  return j;
}

void JsonLeser::ende() {
  leerraum();
  if (pos < text_.size()) fehler("Zeichen nach dem Ende");
}

// Expects pos on the opening quotation mark and leaves it behind the closing one. The loop
// advances at its top, so each branch must end with pos on the last character it used.
std::string JsonLeser::wort() {
  if (pos >= text_.size() || text_[pos] != '"') fehler("Anführungszeichen erwartet");
  std::string ergebnis;
  for (;;) {
    ++pos;
    if (pos >= text_.size()) fehler("Text bricht ab");
    const char c = text_[pos];
    if (c == '"') {
      ++pos;
      return ergebnis;
    }
    if (c != '\\') {
      ergebnis += c;
      continue;
    }
    ++pos;
    if (pos >= text_.size()) fehler("Text bricht ab");
    switch (text_[pos]) {
      case 't': ergebnis += '\t'; break;
      case 'n': ergebnis += '\n'; break;
      case 'u': code_punkt(ergebnis); break;
      default: ergebnis += text_[pos]; break;
    }
  }
}

// At entry pos is on the letter u; reads four hexadecimal digits and leaves pos on the last of them.
unsigned JsonLeser::vier_hexziffern() {
  // pos is inside the text here, so the unsigned subtraction cannot wrap. With u at 5 the digits
  // are at 6 to 9, which needs a size of at least 10.
  if (text_.size() - pos <= 4) fehler("Text bricht ab");
  unsigned cp = 0;
  for (int k = 1; k <= 4; ++k) {
    const int h = hexwert(text_[pos + k]);
    if (h < 0) {
      // Moves to the offending digit so that the message points at it.
      pos += k;
      fehler("vier Hexziffern nach \\u erwartet");
    }
    cp = cp * 16 + static_cast<unsigned>(h);
  }
  pos += 4;
  return cp;
}

// A \u escape: a UTF-16 surrogate pair becomes one four-byte character; a lone half is refused
// because it has no UTF-8 form.
void JsonLeser::code_punkt(std::string& ziel) {
  const std::size_t anfang = pos;
  std::uint32_t cp = vier_hexziffern();
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    // Back to the u of the first escape, so that the error names where the character began.
    pos = anfang;
    fehler("einzelnes Ersatzzeichen nach \\u");
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // pos is on the last digit of the first half, so the second escape must start directly behind
    // it; near the end substr merely returns less.
    if (text_.substr(pos + 1, 2) != "\\u") {
      pos = anfang;
      fehler("einzelnes Ersatzzeichen nach \\u");
    }
    pos += 2;
    const std::uint32_t tief = vier_hexziffern();
    if (tief < 0xDC00 || tief > 0xDFFF) {
      pos = anfang;
      fehler("einzelnes Ersatzzeichen nach \\u");
    }
    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
    // largest pair gives 0x10FFFF.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (tief - 0xDC00);
  }
  utf8_anhaengen(ziel, cp);
}

J json_datei(const std::string& pfad) {
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("Datei nicht lesbar: " + pfad);
  std::string text;
  struct stat st {};
  // Opening a directory for reading can succeed, so it is ruled out here before the first read.
  bool lesbar = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  bool zu_gross = false;
  char puffer[1 << 16];
  while (lesbar) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read of 0 bytes is the normal end of the file; a negative result is an error, and the
      // text read so far is then not used.
      lesbar = n == 0;
      break;
    }
    // Checked before appending and on the bytes really read, not on the size from fstat, so the
    // limit also holds for pipes and growing files. A file of exactly the limit is accepted.
    if (text.size() + static_cast<size_t>(n) > kDateiHoechstens) {
      zu_gross = true;
      break;
    }
    text.append(puffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // The loop just sets flags, and the errors are thrown here, after the descriptor has been
  // closed.
  if (zu_gross) throw std::runtime_error("Datei zu gross: " + pfad + " (hoechstens 64 MiB)");
  if (!lesbar) throw std::runtime_error("Datei nicht lesbar: " + pfad);
  JsonLeser leser(text);
  J j = leser.wert();
  leser.ende();
  return j;
}

std::string json_text(std::string_view text) {
  std::string aus;
  // Room for the text and two quotation marks; escapes make it longer and the string then grows by
  // itself.
  aus.reserve(text.size() + 2);
  aus += '"';
  ph::append_json_string_body(aus, text, ph::ControlEscapes::kShortNewlineTab);
  aus += '"';
  return aus;
}

}  // namespace zuzazid
