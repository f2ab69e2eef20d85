// The reader of one HTTP request of the local service, fed with the bytes as they arrive. It assembles
// head and body (the body in one buffer of its announced size), refuses what is too large as soon as it
// shows, checks the request line and the body's framing, the Host and the headers that keep web pages out.
// Pure: no sockets, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gemeinsam/lieferung.h"

namespace dienst {

// The most bytes one connection may buffer: exactly this many are still read, one more closes it.
inline constexpr size_t kGroessterPuffer = 67'108'864;
// The most bytes of a request head, with its closing CR LF CR LF: a head that has not ended within them is
// answered 431 as soon as they are in, and no byte of it beyond them is kept.
inline constexpr size_t kGroessterKopf = 65'536;

struct Anfrage {
  std::string methode;  // unchanged: routes compare it case-sensitively
  std::string pfad;     // without query, not decoded, not normalised
  std::string koerper;  // exactly the announced number of bytes
};

// A route's reply decided by the head alone (method, path without query, announced body length), so that
// the body is never read: a body beyond the route's own limit, say. Nothing: the body is read.
using Vorab = std::function<std::optional<Lieferung>(
    const std::string& methode, const std::string& pfad, uint64_t laenge)>;

class AnfrageLeser {
 public:
  // `vorab`, if given, must outlive the reader; it is asked once the head is in and has passed the request
  // line's check. Its reply comes after the Host and web-page checks, as a route's would.
  explicit AnfrageLeser(const Vorab* vorab = nullptr) : vorab_(vorab) {}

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
  const Lieferung& absage() const { return absage_; }
  Anfrage& anfrage() { return anfrage_; }
  // Bytes held now; at most kGroessterKopf while the head is read.
  size_t gepuffert() const { return puffer_.size() + koerper_.size(); }
  // The whole head (up to CR LF CR LF) has arrived.
  bool kopfFertig() const { return kopfLaenge_.has_value(); }
  // Once the head is in and until the request is complete: the body's announced bytes and those arrived.
  size_t koerperAngesagt() const { return koerperLaenge_; }
  size_t koerperDa() const { return koerper_.size(); }
  // Bytes beyond the request (its announced body) arrived and were ignored.
  bool uebrig() const { return uebrig_; }
  // The head asked to hear "HTTP/1.1 100 Continue" before its body is sent, passed its checks, and the
  // body is not complete: the caller sends that interim reply once it reads the body.
  bool weiterErbeten() const { return weiter_ && stand_ == Stand::mehr; }

 private:
  void anhaengen(std::string_view teil);
  // The refusal of the Host and web-page checks, if one fails.
  std::optional<Lieferung> kopfPruefen(uint16_t port) const;
  Stand pruefen(uint16_t port);
  Stand absagen(Lieferung antwort);

  const Vorab* vorab_ = nullptr;
  std::string puffer_;                  // the head (no more), until it is complete
  std::string koerper_;                 // then the body, reserved at its announced size
  size_t gesucht_ = 0;                  // the terminator is not in puffer_[0, gesucht_)
  std::optional<size_t> kopfLaenge_;    // bytes up to and with CR LF CR LF, once found
  size_t koerperLaenge_ = 0;
  std::optional<std::string> host_, origin_, secFetchSite_;
  std::string methode_, ziel_;
  bool ungueltig_ = false;              // fewer than two request-line parts, a folded or spaced header, a second Host
  bool webseite_ = false;               // a second Origin or Sec-Fetch-Site
  bool weiter_ = false;                 // an HTTP/1.1 head with "Expect: 100-continue" and a body
  bool uebrig_ = false;
  Stand stand_ = Stand::mehr;
  Lieferung absage_;
  Anfrage anfrage_;
};

// The reply's bytes: status line with the reason phrase, the reply's Content-Type, the fixed headers and
// the body unchanged.
std::string antwortText(const Lieferung& antwort);
// The same without the body: the head, up to and with its closing empty line.
std::string antwortKopf(const Lieferung& antwort);

}  // namespace dienst
