#include "dienste/dienst_anfrage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Stand = dienst::AnfrageLeser::Stand;
constexpr uint16_t kPort = 7746;
const std::string kHost = "Host: 127.0.0.1:7746\r\n";

// Feeds `daten` in reads of `schritt` bytes while the reader wants more; the most bytes it held meanwhile.
struct Gelesen {
  Stand stand = Stand::mehr;
  size_t hoechstens = 0;
  size_t gefuettert = 0;  // bytes handed over until the outcome was known
};
Gelesen fuettern(dienst::AnfrageLeser& leser, const std::string& daten, size_t schritt) {
  Gelesen g;
  for (size_t i = 0; i < daten.size() && g.stand == Stand::mehr; i += schritt) {
    const std::string_view teil = std::string_view(daten).substr(i, schritt);
    g.stand = leser.hinzu(teil, kPort);
    g.gefuettert += teil.size();
    g.hoechstens = std::max(g.hoechstens, leser.gepuffert());
  }
  return g;
}

// A head of exactly `laenge` bytes with its terminator, padded by one long header.
std::string kopfMitLaenge(size_t laenge, const std::string& mehr = "") {
  const std::string anfang = "POST /x HTTP/1.1\r\n" + kHost + mehr + "X-Fuellung: ";
  return anfang + std::string(laenge - anfang.size() - 4, 'f') + "\r\n\r\n";
}

// A head is kept up to the largest head, whatever the reads: one that ends there is read with its body, one
// byte more is answered 431 as soon as the largest head is in, and no more of it is held.
TEST(AnfrageLeser, HeadsAreHeldUpToTheirOwnLimit) {
  for (size_t schritt : {size_t{1} << 20, size_t{4096}, size_t{7}}) {
    SCOPED_TRACE(schritt);
    // The terminator ends on the last byte allowed; a 7-byte read cuts it in two.
    dienst::AnfrageLeser genau;
    const std::string kopf = kopfMitLaenge(dienst::kGroessterKopf, "Content-Length: 5\r\n");
    ASSERT_EQ(kopf.size(), dienst::kGroessterKopf);
    Gelesen g = fuettern(genau, kopf + "hallo", schritt);
    ASSERT_EQ(g.stand, Stand::fertig);
    EXPECT_EQ(genau.anfrage().koerper, "hallo");

    dienst::AnfrageLeser zuLang;
    g = fuettern(zuLang, kopfMitLaenge(dienst::kGroessterKopf + 1), schritt);
    ASSERT_EQ(g.stand, Stand::absage);
    EXPECT_EQ(zuLang.absage().status, 431);
    EXPECT_EQ(zuLang.absage().daten, R"({"error":"Der Kopf der Anfrage ist zu groß: höchstens 64 KiB."})");
    EXPECT_EQ(dienst::antwortText(zuLang.absage()).rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u);

    // Ten MiB that never end a head: refused once the largest head is in, with never more of it held.
    dienst::AnfrageLeser endlos;
    g = fuettern(endlos, "GET /v1/info?" + std::string(10u << 20, 'a'), schritt);
    EXPECT_EQ(g.stand, Stand::absage);
    EXPECT_LE(g.hoechstens, dienst::kGroessterKopf);
    EXPECT_LT(g.gefuettert, dienst::kGroessterKopf + schritt);
    EXPECT_EQ(endlos.gepuffert(), 0u);
  }
}

// A read that brings a short head and a body far beyond the largest head: the body is the body's.
TEST(AnfrageLeser, ABodyInTheHeadsReadIsNotPartOfTheHead) {
  const std::string koerper(3u << 20, 'k');
  const std::string anfrage =
      "POST /x HTTP/1.1\r\n" + kHost + "Content-Length: " + std::to_string(koerper.size()) + "\r\n\r\n" + koerper;
  for (size_t schritt : {anfrage.size(), size_t{1} << 20, size_t{100'000}}) {
    dienst::AnfrageLeser leser;
    ASSERT_EQ(fuettern(leser, anfrage, schritt).stand, Stand::fertig) << schritt;
    EXPECT_EQ(leser.anfrage().koerper, koerper);
    EXPECT_FALSE(leser.uebrig());
  }
}

// The body's framing, decided by the head: a length must be a decimal number, several must agree, and a
// transfer coding is not read. The request line is checked before the framing, the framing before the Host.
TEST(AnfrageLeser, BodyFramingByTheRules) {
  const std::string ungueltig = R"({"error":"Ungültige Anfrage"})";
  const std::string ohneLaenge =
      R"({"error":"Der Dienst liest kein Transfer-Encoding: die Länge des Körpers gehört in Content-Length."})";
  struct Fall {
    std::string kopfzeilen;  // between the request line with Host and the empty line
    Stand stand;
    int status;              // of a refusal
    std::string daten;       // the refusal's body, or the body that was read
  };
  const std::vector<Fall> faelle = {
      {"Content-Length: 4\r\n", Stand::fertig, 0, "abcd"},
      {"Content-Length: +2\r\n", Stand::fertig, 0, "ab"},
      {"Content-Length: 007\r\n", Stand::fertig, 0, "abcdefg"},
      {"Content-Length: 4\r\ncontent-length:\t4 \r\n", Stand::fertig, 0, "abcd"},
      {"Content-Length: 4 , 4\r\n", Stand::fertig, 0, "abcd"},
      {"", Stand::fertig, 0, ""},
      {"Content-Length: abc\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: zwei\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length:\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: -5\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: -0\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 0x10\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 1.0\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 1 2\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 4,\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 1\r\nContent-Length: 4\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 4\r\nContent-Length: 1\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 4, 5\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length : 4\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length\t: 4\r\n", Stand::absage, 400, ungueltig},
      {"X-Frei: a\r\n Content-Length: 4\r\n", Stand::absage, 400, ungueltig},
      {"X-Frei: a\r\n\tb\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 4\r\nContent-Length: abc\r\n", Stand::absage, 400, ungueltig},
      {"Content-Length: 18446744073709551616\r\nContent-Length: 4\r\n", Stand::absage, 400, ungueltig},
      // Lengths beyond the largest request, however large, close without a reply.
      {"Content-Length: 9223372036854775807\r\n", Stand::schliessen, 0, ""},
      {"Content-Length: 9223372036854775808\r\n", Stand::schliessen, 0, ""},
      {"Content-Length: 18446744073709551616\r\n", Stand::schliessen, 0, ""},
      {"Content-Length: 99999999999999999999999\r\n", Stand::schliessen, 0, ""},
      {"Transfer-Encoding: chunked\r\n", Stand::absage, 411, ohneLaenge},
      {"transfer-encoding: gzip, chunked\r\nContent-Length: 4\r\n", Stand::absage, 411, ohneLaenge},
      {"Content-Length: 4\r\nTransfer-Encoding: identity\r\n", Stand::absage, 411, ohneLaenge},
      {"Transfer-Encoding: chunked\r\nContent-Length: abc\r\n", Stand::absage, 411, ohneLaenge},
  };
  for (const Fall& f : faelle) {
    for (size_t schritt : {size_t{1} << 20, size_t{3}}) {
      SCOPED_TRACE(f.kopfzeilen + " in reads of " + std::to_string(schritt));
      dienst::AnfrageLeser leser;
      const Stand stand = fuettern(leser, "POST /x HTTP/1.1\r\n" + kHost + f.kopfzeilen + "\r\nabcdefgh", schritt).stand;
      ASSERT_EQ(stand, f.stand);
      if (stand == Stand::absage) {
        EXPECT_EQ(leser.absage().status, f.status);
        EXPECT_EQ(leser.absage().daten, f.daten);
      } else if (stand == Stand::fertig) {
        EXPECT_EQ(leser.anfrage().koerper, f.daten);
      }
    }
  }

  // Order: the request line, then the framing, then the Host.
  dienst::AnfrageLeser zeile;
  ASSERT_EQ(zeile.hinzu("POST\r\nTransfer-Encoding: chunked\r\n\r\n", kPort), Stand::absage);
  EXPECT_EQ(zeile.absage().status, 400);
  dienst::AnfrageLeser fremd;
  ASSERT_EQ(fremd.hinzu("POST /x HTTP/1.1\r\nHost: beispiel.example\r\nTransfer-Encoding: chunked\r\n\r\n", kPort),
            Stand::absage);
  EXPECT_EQ(fremd.absage().status, 411);
  EXPECT_EQ(dienst::antwortText(fremd.absage()).rfind("HTTP/1.1 411 Length Required\r\n", 0), 0u);
}

// The headers that say where a request comes from stand once: a second Host is refused with 400 before
// the Host is compared, a second Origin or Sec-Fetch-Site counts as a web page's request, whatever their
// values. A single one of each is checked by its value, as before.
TEST(AnfrageLeser, OriginHeadersStandOnce) {
  const std::string ungueltig = R"({"error":"Ungültige Anfrage"})";
  const std::string webseite = R"({"error":"Anfragen aus Webseiten sind nicht erlaubt."})";
  struct Fall {
    std::string kopfzeilen;  // after the request line, before the empty line
    int status;              // 0: read to the end
    std::string daten;
  };
  const std::vector<Fall> faelle = {
      {"Host: beispiel.example\r\n" + kHost, 400, ungueltig},
      {kHost + "Host: beispiel.example\r\n", 400, ungueltig},
      {kHost + kHost, 400, ungueltig},
      {kHost + "host: 127.0.0.1:7746\r\n", 400, ungueltig},
      {kHost + "Origin: null\r\nOrigin: null\r\n", 403, webseite},
      {kHost + "Origin: null\r\norigin: https://beispiel.example\r\n", 403, webseite},
      {kHost + "Sec-Fetch-Site: none\r\nSec-Fetch-Site: none\r\n", 403, webseite},
      {kHost + "Origin: null\r\nSec-Fetch-Site: none\r\n", 0, ""},
      {kHost, 0, ""},
  };
  for (const Fall& f : faelle) {
    for (size_t schritt : {size_t{1} << 20, size_t{5}}) {
      SCOPED_TRACE(f.kopfzeilen + " in reads of " + std::to_string(schritt));
      dienst::AnfrageLeser leser;
      const Stand stand =
          fuettern(leser, "POST /x HTTP/1.1\r\n" + f.kopfzeilen + "Content-Length: 2\r\n\r\nab", schritt).stand;
      if (f.status == 0) {
        ASSERT_EQ(stand, Stand::fertig);
        EXPECT_EQ(leser.anfrage().koerper, "ab");
      } else {
        ASSERT_EQ(stand, Stand::absage);
        EXPECT_EQ(leser.absage().status, f.status);
        EXPECT_EQ(leser.absage().daten, f.daten);
      }
    }
  }
}

// "Expect: 100-continue" of an HTTP/1.1 head with a body still to come: a head that passes its checks
// waits for the body and asks its caller for the interim reply; a refused one is answered at once, without
// the body. Without the expectation, or from an HTTP/1.0 client, a refused head waits for its body as ever.
TEST(AnfrageLeser, AHeadThatExpectsToContinueIsDecidedAtOnce) {
  struct Fall {
    std::string kopf;
    Stand stand;       // once the head is in
    bool weiter;       // the interim reply is due
    int status;        // of a refusal
  };
  const std::string post = "POST /x HTTP/1.1\r\n";
  const std::string laenge = "Content-Length: 5\r\n";
  const std::string fremd = "Host: beispiel.example\r\n";
  const std::vector<Fall> faelle = {
      {post + kHost + "Expect: 100-continue\r\n" + laenge, Stand::mehr, true, 0},
      {post + kHost + "expect:  100-Continue \r\n" + laenge, Stand::mehr, true, 0},
      {post + fremd + "Expect: 100-continue\r\n" + laenge, Stand::absage, false, 421},
      {post + "Expect: 100-continue\r\n" + laenge, Stand::absage, false, 421},
      {post + kHost + "Origin: https://beispiel.example\r\nExpect: 100-continue\r\n" + laenge, Stand::absage, false, 403},
      {post + kHost + "Origin: null\r\nOrigin: null\r\nExpect: 100-continue\r\n" + laenge, Stand::absage, false, 403},
      // No expectation, another one, or an HTTP/1.0 client: the body is waited for.
      {post + fremd + laenge, Stand::mehr, false, 0},
      {post + kHost + laenge, Stand::mehr, false, 0},
      {post + kHost + "Expect: 200-ok\r\n" + laenge, Stand::mehr, false, 0},
      {"POST /x HTTP/1.0\r\n" + kHost + "Expect: 100-continue\r\n" + laenge, Stand::mehr, false, 0},
      {"POST /x HTTP/1.0\r\n" + fremd + "Expect: 100-continue\r\n" + laenge, Stand::mehr, false, 0},
      // Nothing to continue with: the request is complete.
      {post + kHost + "Expect: 100-continue\r\nContent-Length: 0\r\n", Stand::fertig, false, 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.kopf);
    dienst::AnfrageLeser leser;
    ASSERT_EQ(leser.hinzu(f.kopf + "\r\n", kPort), f.stand);
    EXPECT_EQ(leser.weiterErbeten(), f.weiter);
    if (f.stand == Stand::absage) {
      EXPECT_EQ(leser.absage().status, f.status);
    }
    if (f.stand == Stand::mehr) {
      // The body that follows completes the request, or its refusal, as without the expectation.
      const Stand ende = leser.hinzu("hallo", kPort);
      EXPECT_FALSE(leser.weiterErbeten());
      if (f.kopf.find(fremd) != std::string::npos) {
        ASSERT_EQ(ende, Stand::absage);
        EXPECT_EQ(leser.absage().status, 421);
      } else {
        ASSERT_EQ(ende, Stand::fertig);
        EXPECT_EQ(leser.anfrage().koerper, "hallo");
      }
    }
  }
  // A body that came with its head needs no interim reply.
  dienst::AnfrageLeser mitKoerper;
  ASSERT_EQ(mitKoerper.hinzu(post + kHost + "Expect: 100-continue\r\n" + laenge + "\r\nhallo", kPort), Stand::fertig);
  EXPECT_FALSE(mitKoerper.weiterErbeten());
}

}  // namespace
