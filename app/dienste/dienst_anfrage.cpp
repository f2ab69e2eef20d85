#include "dienste/dienst_anfrage.h"

#include <algorithm>
#include <vector>

#include "plattform/utf8.h"

namespace dienst {
namespace {

constexpr std::string_view kEnde = "\r\n\r\n";

std::string klein(std::string_view text) {
  std::string aus(text);
  for (char& c : aus) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return aus;
}

std::string_view getrimmt(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The non-empty pieces of `text` between the separators.
std::vector<std::string_view> stuecke(std::string_view text, char trenner) {
  std::vector<std::string_view> aus;
  size_t anfang = 0;
  while (anfang <= text.size()) {
    size_t ende = text.find(trenner, anfang);
    if (ende == std::string_view::npos) ende = text.size();
    if (ende > anfang) aus.push_back(text.substr(anfang, ende - anfang));
    anfang = ende + 1;
  }
  return aus;
}

// The body's length as the Content-Length headers give it. Each header may hold a list of values separated
// by commas; every value must be a decimal number (a leading "+" is allowed) and all must be the same.
// Values beyond what any request may carry are equal to one another and need not be told apart.
struct Laenge {
  enum class Art { fehlt, zahl, zuGross, ungueltig } art = Art::fehlt;
  uint64_t wert = 0;
};

Laenge laengeVon(const std::vector<std::string>& werte) {
  Laenge aus;
  for (const std::string& liste : werte) {
    size_t anfang = 0;
    for (;;) {
      size_t ende = liste.find(',', anfang);
      if (ende == std::string::npos) ende = liste.size();
      std::string_view text = getrimmt(std::string_view(liste).substr(anfang, ende - anfang));
      if (!text.empty() && text.front() == '+') text.remove_prefix(1);
      if (text.empty()) return {Laenge::Art::ungueltig, 0};
      uint64_t wert = 0;
      bool zuGross = false;
      for (char c : text) {
        if (c < '0' || c > '9') return {Laenge::Art::ungueltig, 0};
        const uint64_t ziffer = static_cast<uint64_t>(c - '0');
        if (wert > (UINT64_MAX - ziffer) / 10) zuGross = true;
        if (!zuGross) wert = wert * 10 + ziffer;
      }
      const Laenge::Art art = zuGross ? Laenge::Art::zuGross : Laenge::Art::zahl;
      if (aus.art != Laenge::Art::fehlt && (aus.art != art || aus.wert != wert)) {
        return {Laenge::Art::ungueltig, 0};
      }
      aus = {art, zuGross ? 0 : wert};
      if (ende == liste.size()) break;
      anfang = ende + 1;
    }
  }
  return aus;
}

const char* phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "OK";
  }
}

// The path of a request target: its first non-empty piece before "?", not decoded.
std::string pfadVon(std::string_view ziel) {
  const auto teile = stuecke(ziel, '?');
  return teile.empty() ? std::string() : std::string(teile.front());
}

}  // namespace

// Grows the head's buffer by doubling, but never beyond the largest head.
void AnfrageLeser::anhaengen(std::string_view teil) {
  const size_t noetig = puffer_.size() + teil.size();
  if (noetig > puffer_.capacity()) {
    puffer_.reserve(std::max(noetig, std::min(2 * puffer_.capacity(), kGroessterKopf)));
  }
  puffer_.append(teil);
}

AnfrageLeser::Stand AnfrageLeser::absagen(Lieferung antwort) {
  absage_ = std::move(antwort);
  std::string().swap(puffer_);
  std::string().swap(koerper_);
  return stand_ = Stand::absage;
}

AnfrageLeser::Stand AnfrageLeser::hinzu(std::string_view teil, uint16_t port) {
  if (stand_ != Stand::mehr) return stand_;
  if (kopfLaenge_) {
    // Only the announced body is kept; bytes beyond it are ignored.
    const size_t fehlt = koerperLaenge_ - koerper_.size();
    if (teil.size() > fehlt) uebrig_ = true;
    if (koerper_.capacity() < koerperLaenge_) koerper_.reserve(koerperLaenge_);
    koerper_.append(teil.substr(0, fehlt));
    return koerper_.size() == koerperLaenge_ ? pruefen(port) : stand_;
  }

  // Only the head's bytes go into its buffer, and no more than the largest head; the rest of this read is
  // the body's.
  const std::string_view kopfTeil = teil.substr(0, kGroessterKopf - puffer_.size());
  anhaengen(kopfTeil);
  // The terminator may straddle the previous read's end.
  const size_t ab = gesucht_ >= kEnde.size() - 1 ? gesucht_ - (kEnde.size() - 1) : 0;
  const size_t wo = std::string_view(puffer_).find(kEnde, ab);
  if (wo == std::string_view::npos) {
    if (puffer_.size() == kGroessterKopf) {
      return absagen(Lieferung::fehler(431, "Der Kopf der Anfrage ist zu groß: höchstens 64 KiB."));
    }
    gesucht_ = puffer_.size();
    return stand_;
  }
  kopfLaenge_ = wo + kEnde.size();
  // The body's bytes that came with the head: those behind the terminator in the buffer, then the rest of
  // this read.
  const std::string_view schonImKopf = std::string_view(puffer_).substr(*kopfLaenge_);
  const std::string_view schonDanach = teil.substr(kopfTeil.size());

  const std::string kopf = plattform::gueltigesUtf8(std::string_view(puffer_).substr(0, wo));
  const std::string_view k(kopf);
  std::vector<std::string> laengen;
  bool transferKodierung = false;
  bool http11 = false, weiterErbeten = false;
  size_t zeile = 0;
  for (size_t anfang = 0; anfang <= k.size(); ++zeile) {
    size_t ende = k.find("\r\n", anfang);
    if (ende == std::string_view::npos) ende = k.size();
    const std::string_view text = k.substr(anfang, ende - anfang);
    anfang = ende + 2;
    if (zeile == 0) {
      const auto teile = stuecke(text, ' ');
      if (teile.size() < 2) {
        ungueltig_ = true;
      } else {
        methode_ = teile[0];
        ziel_ = teile[1];
        http11 = teile.size() >= 3 && teile[2] == "HTTP/1.1";
      }
      continue;
    }
    // A line folded onto the one before, or a name with white space before its colon, could hide a length
    // from one reader and show it to another: HTTP/1.1 has servers refuse both.
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      ungueltig_ = true;
      continue;
    }
    const size_t doppelpunkt = text.find(':');
    if (doppelpunkt == std::string_view::npos) continue;
    if (doppelpunkt > 0 && (text[doppelpunkt - 1] == ' ' || text[doppelpunkt - 1] == '\t')) {
      ungueltig_ = true;
      continue;
    }
    const std::string name = klein(text.substr(0, doppelpunkt));
    std::string wert(getrimmt(text.substr(doppelpunkt + 1)));
    // A header that names the request's origin must stand once: of two, one reader might see the first and
    // another the last. HTTP/1.1 has servers refuse a second Host; a second Origin or Sec-Fetch-Site
    // counts as a web page's.
    if (name == "host") {
      if (host_) ungueltig_ = true;
      host_ = std::move(wert);
    } else if (name == "origin") {
      if (origin_) webseite_ = true;
      origin_ = std::move(wert);
    } else if (name == "sec-fetch-site") {
      if (secFetchSite_) webseite_ = true;
      secFetchSite_ = std::move(wert);
    } else if (name == "content-length") {
      laengen.push_back(std::move(wert));
    } else if (name == "transfer-encoding") {
      transferKodierung = true;
    } else if (name == "expect") {
      weiterErbeten = klein(wert) == "100-continue";
    }
  }

  // Decided by the head alone: no need to wait for a body. The request line first, then the framing: a body
  // in a transfer coding (the service reads none), a length that cannot be read or two that differ.
  if (ungueltig_) return absagen(Lieferung::fehler(400, "Ungültige Anfrage"));
  if (transferKodierung) {
    return absagen(Lieferung::fehler(
        411, "Der Dienst liest kein Transfer-Encoding: die Länge des Körpers gehört in Content-Length."));
  }
  const Laenge laenge = laengeVon(laengen);
  if (laenge.art == Laenge::Art::ungueltig) return absagen(Lieferung::fehler(400, "Ungültige Anfrage"));
  if (laenge.art == Laenge::Art::zuGross || laenge.wert > kGroessterPuffer - *kopfLaenge_) {
    std::string().swap(puffer_);
    return stand_ = Stand::schliessen;
  }
  const uint64_t angesagt = laenge.wert;
  koerperLaenge_ = static_cast<size_t>(angesagt);
  const size_t schon = schonImKopf.size() + schonDanach.size();
  if (schon > koerperLaenge_) uebrig_ = true;
  // A client that waits to hear before it sends its body (HTTP/1.1's "Expect: 100-continue"; an HTTP/1.0
  // client's expectation is ignored) hears at once when its head is refused; otherwise the interim reply
  // goes out once its body may be read.
  weiter_ = http11 && weiterErbeten && koerperLaenge_ > 0;
  if (weiter_) {
    if (auto abgelehnt = kopfPruefen(port)) return absagen(std::move(*abgelehnt));
  }
  if (vorab_ && *vorab_) {
    if (auto antwort = (*vorab_)(methode_, pfadVon(ziel_), angesagt)) {
      if (auto abgelehnt = kopfPruefen(port)) return absagen(std::move(*abgelehnt));
      return absagen(std::move(*antwort));
    }
  }
  // The body gets a buffer of its own, of exactly its size, once its first bytes are here; the head's
  // buffer goes.
  if (schon > 0) koerper_.reserve(koerperLaenge_);
  koerper_.append(schonImKopf.substr(0, koerperLaenge_));
  koerper_.append(schonDanach.substr(0, koerperLaenge_ - koerper_.size()));
  std::string().swap(puffer_);
  return koerper_.size() == koerperLaenge_ ? pruefen(port) : stand_;
}

AnfrageLeser::Stand AnfrageLeser::ende() {
  if (stand_ == Stand::mehr) {
    std::string().swap(puffer_);
    std::string().swap(koerper_);
    stand_ = Stand::schliessen;
  }
  return stand_;
}

std::optional<Lieferung> AnfrageLeser::kopfPruefen(uint16_t port) const {
  const std::string host = klein(host_.value_or(""));
  const std::string nummer = std::to_string(port);
  if (host != "127.0.0.1:" + nummer && host != "localhost:" + nummer) {
    return Lieferung::fehler(421, "Nur 127.0.0.1 oder localhost.");
  }
  if (webseite_ || (origin_ && *origin_ != "null") || (secFetchSite_ && *secFetchSite_ != "none")) {
    return Lieferung::fehler(403, "Anfragen aus Webseiten sind nicht erlaubt.");
  }
  return std::nullopt;
}

AnfrageLeser::Stand AnfrageLeser::pruefen(uint16_t port) {
  if (auto abgelehnt = kopfPruefen(port)) return absagen(std::move(*abgelehnt));
  anfrage_.methode = methode_;
  anfrage_.pfad = pfadVon(ziel_);
  // The body's buffer goes to the request as it is: no second copy of a large request.
  anfrage_.koerper = std::move(koerper_);
  koerper_ = std::string();
  return stand_ = Stand::fertig;
}

std::string antwortKopf(const Lieferung& antwort) {
  return "HTTP/1.1 " + std::to_string(antwort.status) + " " + phrase(antwort.status) +
         "\r\nContent-Type: " + antwort.art + "\r\nContent-Length: " + std::to_string(antwort.daten.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
}

std::string antwortText(const Lieferung& antwort) {
  std::string text = antwortKopf(antwort);
  text += antwort.daten;
  return text;
}

}  // namespace dienst
