// The reader of one HTTP request of the local service, fed with the bytes as they arrive. It assembles
// head and body, refuses what is too large as soon as it shows, and checks the request line, the Host and
// the headers that keep web pages out. Pure: no sockets, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace dienst {

// The most bytes one connection may buffer: exactly this many are still read, one more closes it.
inline constexpr size_t kGroessterPuffer = 67'108'864;

struct Anfrage {
  std::string methode;  // unchanged: routes compare it case-sensitively
  std::string pfad;     // without query, not decoded, not normalised
  std::string koerper;  // exactly the announced number of bytes
};

class AnfrageLeser {
 public:
  enum class Stand {
    mehr,        // needs more bytes
    schliessen,  // close without reply (too large, or cut short)
    absage,      // answer `absage()` without calling a route
    fertig,      // `anfrage()` is complete
  };

  // Appends the bytes of one read and says where the request stands. `port` is the service's port now.
  // Once the outcome is no longer `mehr`, further bytes are ignored and the outcome stays.
  Stand hinzu(std::string_view teil, uint16_t port);
  // The peer has finished sending.
  Stand ende();

  Stand stand() const { return stand_; }
  const std::pair<int, nlohmann::json>& absage() const { return absage_; }
  Anfrage& anfrage() { return anfrage_; }
  // Bytes held now.
  size_t gepuffert() const { return puffer_.size(); }
  // The whole head (up to CR LF CR LF) has arrived.
  bool kopfFertig() const { return kopfLaenge_.has_value(); }
  // Bytes beyond the request (its announced body) arrived and were ignored.
  bool uebrig() const { return uebrig_; }

 private:
  void anhaengen(std::string_view teil);
  Stand pruefen(uint16_t port);
  Stand absagen(int status, const char* text);

  std::string puffer_;
  size_t gesucht_ = 0;                  // the terminator is not in puffer_[0, gesucht_)
  std::optional<size_t> kopfLaenge_;    // bytes up to and with CR LF CR LF, once found
  size_t koerperLaenge_ = 0;
  std::optional<std::string> host_, origin_, secFetchSite_;
  std::string methode_, ziel_;
  bool ungueltig_ = false;              // fewer than two request-line parts, or a negative length
  bool uebrig_ = false;
  Stand stand_ = Stand::mehr;
  std::pair<int, nlohmann::json> absage_;
  Anfrage anfrage_;
};

// The reply's bytes: status line with the reason phrase, the fixed headers and the compact JSON body with
// sorted keys ("{}" when the object cannot be serialised).
std::string antwortText(int status, const nlohmann::json& objekt);

}  // namespace dienst
