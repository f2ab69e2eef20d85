#include "dienste/lokaler_dienst.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "dienste/dienst_anfrage.h"
#include "dienste/dienst_netz_testhilfe.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// A service on a free block of ports whose routes echo what they were given; "/antwort/<status>" answers
// with that status, "/wirf" throws, "/kaputt" answers text that is not UTF-8, "/laenge" gives the body's
// length, "/warte" waits for `weiter`.
class DienstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    erster = testnetz::freierBlock(10);
    ASSERT_NE(erster, 0);
    dienst = std::make_unique<LokalerDienst>(optionen());
    ASSERT_EQ(starten(*dienst), std::nullopt);
    port = dienst->port();
    ASSERT_EQ(port, erster);
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> halt(lock);
      weiter = true;
    }
    signal.notify_all();
    dienst.reset();
  }

  LokalerDienst::Optionen optionen() {
    LokalerDienst::Optionen o;
    o.ersterPort = erster;
    // Long enough for the largest requests on a busy machine; the time limits have tests of their own.
    o.frist = std::chrono::minutes(10);
    o.kopfFrist = std::chrono::minutes(10);
    o.koerperFrist = std::chrono::minutes(10);
    o.melden = [](std::function<void()> f) { f(); };
    o.wege = [this](const std::string& m, const std::string& p, const std::string& k) -> Lieferung {
      ++aufrufe;
      if (p.rfind("/antwort/", 0) == 0) return Lieferung::json(std::stoi(p.substr(9)), {{"ok", true}});
      if (p == "/wirf") throw std::runtime_error("geplatzt");
      if (p == "/kaputt") return Lieferung::json(200, {{"text", std::string("\xff\xfe")}});
      if (p == "/laenge") return Lieferung::json(200, {{"laenge", k.size()}});
      if (p == "/warte") {
        std::unique_lock<std::mutex> halt(lock);
        signal.wait(halt, [this] { return weiter; });
        ++fertig;
      }
      return Lieferung::json(200, {{"methode", m}, {"pfad", p}, {"koerper", k}});
    };
    return o;
  }

  // Starts and waits for the outcome, wherever it is reported.
  static std::optional<std::string> starten(LokalerDienst& d) {
    std::promise<std::optional<std::string>> ergebnis;
    d.starten([&](std::optional<std::string> f) { ergebnis.set_value(std::move(f)); });
    return ergebnis.get_future().get();
  }

  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

  uint16_t erster = 0;
  uint16_t port = 0;
  std::unique_ptr<LokalerDienst> dienst;
  std::atomic<int> aufrufe{0};
  std::atomic<int> fertig{0};
  std::mutex lock;
  std::condition_variable signal;
  bool weiter = false;
};

TEST_F(DienstTest, ReplyHeadIsExactAndKeysAreSorted) {
  const auto a = testnetz::fragen(port, testnetz::anfrage("POST", "/x", port, "zb"));
  const std::string koerper = R"({"koerper":"zb","methode":"POST","pfad":"/x"})";
  EXPECT_EQ(a.roh, "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(koerper.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + koerper);
}

TEST_F(DienstTest, StatusLinesReasonPhrases) {
  const std::vector<std::pair<int, std::string>> faelle = {
      {200, "OK"}, {202, "OK"}, {400, "Bad Request"}, {403, "Forbidden"}, {404, "Not Found"},
      {409, "OK"}, {411, "Length Required"}, {413, "Payload Too Large"}, {421, "Misdirected Request"},
      {431, "Request Header Fields Too Large"}, {500, "Internal Server Error"}};
  for (const auto& [status, phrase] : faelle) {
    const auto a = testnetz::fragen(port, testnetz::anfrage("GET", "/antwort/" + std::to_string(status), port));
    EXPECT_EQ(a.kopf.substr(0, a.kopf.find("\r\n")), "HTTP/1.1 " + std::to_string(status) + " " + phrase);
  }
}

// Requests refused before any route is asked, and the ones that pass the same checks.
TEST_F(DienstTest, ChecksOfRequestLineHostAndWebPages) {
  const std::string p = std::to_string(port);
  const json ungueltig = {{"error", "Ungültige Anfrage"}};
  const json fremd = {{"error", "Nur 127.0.0.1 oder localhost."}};
  const json webseite = {{"error", "Anfragen aus Webseiten sind nicht erlaubt."}};
  struct Fall {
    std::string anfrage;
    int status;
    json antwort;  // null: the echo route answered
  };
  const std::vector<Fall> faelle = {
      {"GET\r\n\r\n", 400, ungueltig},
      {"GET\r\nHost: 127.0.0.1:" + p + "\r\n\r\n", 400, ungueltig},
      {"\r\n\r\n", 400, ungueltig},
      {"GET /x HTTP/1.1\r\n" + host() + "Content-Length: -5\r\n\r\n", 400, ungueltig},
      {"GET /x HTTP/1.1\r\n\r\n", 421, fremd},
      {"GET /x HTTP/1.1\r\nHost: localhost\r\n\r\n", 421, fremd},
      {"GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 421, fremd},
      {"GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port + 1) + "\r\n\r\n", 421, fremd},
      {"GET /x HTTP/1.1\r\nHost: beispiel.example:" + p + "\r\n\r\n", 421, fremd},
      {"GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + p + "0\r\n\r\n", 421, fremd},
      {"GET /x HTTP/1.1\r\nHost: LOCALHOST:" + p + "\r\n\r\n", 200, nullptr},
      {"GET /x HTTP/1.1\r\nhOsT:\t localhost:" + p + " \t\r\n\r\n", 200, nullptr},
      // A second Host is refused, whichever of the two is right.
      {"GET /x HTTP/1.1\r\nHost: beispiel.example\r\nHost: 127.0.0.1:" + p + "\r\n\r\n", 400, ungueltig},
      {"GET /x HTTP/1.1\r\n" + host() + "Origin: https://beispiel.example\r\n\r\n", 403, webseite},
      {"GET /x HTTP/1.1\r\n" + host() + "Origin: \r\n\r\n", 403, webseite},
      {"GET /x HTTP/1.1\r\n" + host() + "Origin: null\r\n\r\n", 200, nullptr},
      {"GET /x HTTP/1.1\r\n" + host() + "Sec-Fetch-Site: cross-site\r\n\r\n", 403, webseite},
      {"GET /x HTTP/1.1\r\n" + host() + "Sec-Fetch-Site: same-origin\r\n\r\n", 403, webseite},
      {"GET /x HTTP/1.1\r\n" + host() + "Sec-Fetch-Site: none\r\n\r\n", 200, nullptr},
      // The request line is checked first, the Host next.
      {"GET\r\nOrigin: https://beispiel.example\r\n\r\n", 400, ungueltig},
      {"GET /x HTTP/1.1\r\nOrigin: https://beispiel.example\r\n\r\n", 421, fremd},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.anfrage);
    const int vorher = aufrufe.load();
    const auto a = testnetz::fragen(port, f.anfrage);
    EXPECT_EQ(a.status, f.status);
    if (!f.antwort.is_null()) {
      EXPECT_EQ(a.json, f.antwort);
      EXPECT_EQ(aufrufe.load(), vorher);
    }
  }
}

// A head with "Expect: 100-continue" hears the interim reply before it sends its body, then the route's
// reply; a foreign Host hears its refusal at once.
TEST_F(DienstTest, ExpectContinueGetsTheInterimReply) {
  const int fd = testnetz::verbinden(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(testnetz::senden(fd, "POST /x HTTP/1.1\r\n" + host() + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
  const std::string weiter = "HTTP/1.1 100 Continue\r\n\r\n";
  std::string anfang(weiter.size(), '\0');
  ASSERT_EQ(recv(fd, anfang.data(), anfang.size(), MSG_WAITALL), static_cast<ssize_t>(anfang.size()));
  EXPECT_EQ(anfang, weiter);
  ASSERT_TRUE(testnetz::senden(fd, "zb"));
  const auto a = testnetz::zerlegen(testnetz::bisEnde(fd));
  close(fd);
  EXPECT_EQ(a.json, (json{{"koerper", "zb"}, {"methode", "POST"}, {"pfad", "/x"}}));

  const auto fremd = testnetz::fragen(
      port, "POST /x HTTP/1.1\r\nHost: beispiel.example\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
  EXPECT_EQ(fremd.status, 421);
}

// What reaches the route: the method unchanged, the path without query and not normalised, the body cut
// to its announced length.
TEST_F(DienstTest, MethodPathAndBodyReachTheRoute) {
  struct Fall {
    std::string anfrage;
    std::string methode, pfad, koerper;
  };
  const std::vector<Fall> faelle = {
      {"GET  /v1/info?x=1  HTTP/1.1\r\n" + host() + "\r\n", "GET", "/v1/info", ""},
      {"get /v1/info HTTP/1.1\r\n" + host() + "\r\n", "get", "/v1/info", ""},
      {"GET ? HTTP/1.1\r\n" + host() + "\r\n", "GET", "", ""},
      {"GET ??a?b HTTP/1.1\r\n" + host() + "\r\n", "GET", "a", ""},
      {"GET /api/../v1/info HTTP/1.1\r\n" + host() + "\r\n", "GET", "/api/../v1/info", ""},
      {"GET /%2e%2e/x HTTP/1.1\r\n" + host() + "\r\n", "GET", "/%2e%2e/x", ""},
      {"POST /x\r\n" + host() + "Content-Length: 3\r\n\r\nabcdef", "POST", "/x", "abc"},
      {"POST /x\r\n" + host() + "Content-Length: +2\r\n\r\nabcdef", "POST", "/x", "ab"},
      {"POST /x\r\n" + host() + "\r\nabcdef", "POST", "/x", ""},
      {"POST /x\r\n" + host() + "Ohne Doppelpunkt\r\nContent-Length: 2\r\n\r\n\r\n\r\n", "POST", "/x", "\r\n"},
      {"GET /\xc3\x28 HTTP/1.1\r\n" + host() + "\r\n", "GET", "/\xef\xbf\xbd(", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.anfrage);
    const auto a = testnetz::fragen(port, f.anfrage);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.json, (json{{"methode", f.methode}, {"pfad", f.pfad}, {"koerper", f.koerper}}));
  }
}

TEST_F(DienstTest, PiecesAreAssembledAndAHeadWaitsForItsBody) {
  const int fd = testnetz::verbinden(port);
  ASSERT_GE(fd, 0);
  const std::string ganz = "POST /stueck HTTP/1.1\r\n" + host() + "Content-Length: 5\r\n\r\nhallo";
  // The terminator itself is cut in two, and the body comes long after the head.
  const size_t kopfEnde = ganz.find("\r\n\r\n");
  const std::vector<std::string> teile = {ganz.substr(0, 3), ganz.substr(3, kopfEnde - 1),
                                          ganz.substr(kopfEnde + 2, 2), ganz.substr(kopfEnde + 4, 2),
                                          ganz.substr(kopfEnde + 6)};
  for (size_t i = 0; i < teile.size(); ++i) {
    ASSERT_TRUE(testnetz::senden(fd, teile[i]));
    if (i + 1 < teile.size()) {
      EXPECT_FALSE(testnetz::lesbar(fd, 100ms)) << "after piece " << i;
    }
  }
  const auto a = testnetz::zerlegen(testnetz::bisEnde(fd));
  close(fd);
  EXPECT_EQ(a.json, (json{{"methode", "POST"}, {"pfad", "/stueck"}, {"koerper", "hallo"}}));
}

TEST_F(DienstTest, RequestCutShortClosesWithoutReply) {
  for (const std::string& teil : {std::string("GET /x HTT"), "POST /x HTTP/1.1\r\n" + host() + "Content-Length: 9\r\n\r\nab"}) {
    const int fd = testnetz::verbinden(port);
    ASSERT_TRUE(testnetz::senden(fd, teil));
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(testnetz::bisEnde(fd, 10s), "");
    close(fd);
  }
  EXPECT_EQ(aufrufe.load(), 0);
}

TEST_F(DienstTest, OneRequestPerConnection) {
  const std::string eine = testnetz::anfrage("GET", "/eins", port);
  const int fd = testnetz::verbinden(port);
  ASSERT_TRUE(testnetz::senden(fd, eine + testnetz::anfrage("GET", "/zwei", port)));
  const std::string roh = testnetz::bisEnde(fd);
  close(fd);
  EXPECT_EQ(roh.find("HTTP/1.1", 1), std::string::npos);
  EXPECT_EQ(testnetz::zerlegen(roh).json["pfad"], "/eins");
  EXPECT_EQ(aufrufe.load(), 1);
}

TEST_F(DienstTest, RouteFailuresAreReplies) {
  auto a = testnetz::fragen(port, testnetz::anfrage("GET", "/wirf", port));
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.json, (json{{"error", "geplatzt"}}));
  a = testnetz::fragen(port, testnetz::anfrage("GET", "/kaputt", port));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.koerper, "{}");
}

// A client that leaves before its reply, even with a reset, costs neither the process (no SIGPIPE) nor
// the route its run.
TEST_F(DienstTest, ClientLeavingBeforeTheReply) {
  for (bool zuruecksetzen : {false, true}) {
    const int fd = testnetz::verbinden(port);
    ASSERT_TRUE(testnetz::senden(fd, testnetz::anfrage("GET", "/warte", port)));
    while (aufrufe.load() == 0) std::this_thread::sleep_for(1ms);
    if (zuruecksetzen) {
      linger l{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(fd);
    std::this_thread::sleep_for(50ms);
    {
      std::lock_guard<std::mutex> halt(lock);
      weiter = true;
    }
    signal.notify_all();
    while (fertig.load() == 0) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(testnetz::fragen(port, testnetz::anfrage("GET", "/danach", port)).status, 200);
    std::lock_guard<std::mutex> halt(lock);
    weiter = false;
    aufrufe = 0;
    fertig = 0;
  }
}

TEST_F(DienstTest, SecondStartReportsSuccessAndOpensNothing) {
  std::optional<std::optional<std::string>> gemeldet;
  const auto faden = std::this_thread::get_id();
  bool hier = false;
  dienst->starten([&](std::optional<std::string> f) {
    gemeldet = f;
    hier = std::this_thread::get_id() == faden;
  });
  ASSERT_TRUE(gemeldet.has_value());
  EXPECT_EQ(*gemeldet, std::nullopt);
  EXPECT_TRUE(hier);
  EXPECT_EQ(dienst->port(), port);
  const int naechster = testnetz::halten(static_cast<uint16_t>(port + 1));
  EXPECT_GE(naechster, 0);
  close(naechster);
}

TEST_F(DienstTest, StopClosesTheListenerButFinishesOpenRequests) {
  const int fd = testnetz::verbinden(port);
  ASSERT_TRUE(testnetz::senden(fd, testnetz::anfrage("GET", "/warte", port)));
  while (aufrufe.load() == 0) std::this_thread::sleep_for(1ms);
  dienst->anhalten();
  EXPECT_FALSE(dienst->laeuft());
  EXPECT_EQ(dienst->port(), 0);
  EXPECT_EQ(testnetz::verbinden(port), -1);
  {
    std::lock_guard<std::mutex> halt(lock);
    weiter = true;
  }
  signal.notify_all();
  EXPECT_EQ(testnetz::zerlegen(testnetz::bisEnde(fd)).status, 200);
  close(fd);

  // A new start begins again at the first port.
  EXPECT_EQ(starten(*dienst), std::nullopt);
  EXPECT_TRUE(dienst->laeuft());
  EXPECT_EQ(dienst->port(), erster);
}

// Resident memory of this process (service and clients), in bytes.
size_t resident() {
  std::ifstream statm("/proc/self/statm");
  size_t gesamt = 0, resident = 0;
  statm >> gesamt >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST_F(DienstTest, LargestBufferIsReadOneMoreByteClosesWithoutReply) {
  const std::string kopfAnfang = "POST /laenge HTTP/1.1\r\n" + host() + "Content-Length: ";
  // Head and body exactly fill the largest buffer.
  std::string kopf = kopfAnfang + "00000000\r\n\r\n";
  const size_t koerper = dienst::kGroessterPuffer - kopf.size();
  kopf = kopfAnfang + std::to_string(koerper);
  kopf.resize(kopfAnfang.size() + 8, ' ');
  kopf += "\r\n\r\n";
  ASSERT_EQ(kopf.size() + koerper, dienst::kGroessterPuffer);
  int fd = testnetz::verbinden(port);
  ASSERT_TRUE(testnetz::senden(fd, kopf + std::string(koerper, 'k')));
  auto a = testnetz::zerlegen(testnetz::bisEnde(fd));
  close(fd);
  EXPECT_EQ(a.json, (json{{"laenge", koerper}}));

  // One byte more announced: closed as soon as the head shows it, before any body byte.
  fd = testnetz::verbinden(port);
  ASSERT_TRUE(testnetz::senden(fd, kopfAnfang + std::to_string(koerper + 1) + "\r\n\r\n"));
  EXPECT_EQ(testnetz::bisEnde(fd, 10s), "");
  close(fd);
  // A head that never ends: answered 431 once the largest head is in, long before the largest buffer.
  const auto lang = testnetz::fluten(port, "GET /x HTTP/1.1\r\nX-Lang: " + std::string(200u << 20, 'a'));
  EXPECT_EQ(lang.antwort.status, 431);
  EXPECT_LT(lang.gesendet, dienst::kGroessterPuffer);
  EXPECT_EQ(aufrufe.load(), 1);
}

// Eight oversized requests at once: the service keeps answering, and the memory goes back afterwards.
TEST_F(DienstTest, OversizedRequestsAtOnceLeaveMemoryBounded) {
  const std::string endlos = "GET /x HTTP/1.1\r\nX-Lang: " + std::string(200u << 20, 'a');
  const size_t vorher = resident();
  std::vector<std::future<testnetz::Geflutet>> grosse;
  for (int i = 0; i < 8; ++i) {
    grosse.push_back(std::async(std::launch::async, [this, &endlos] { return testnetz::fluten(port, endlos); }));
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(testnetz::fragen(port, testnetz::anfrage("GET", "/nebenbei", port)).status, 200);
  for (auto& g : grosse) EXPECT_EQ(g.get().antwort.status, 431);
  EXPECT_EQ(testnetz::fragen(port, testnetz::anfrage("GET", "/danach", port)).status, 200);
  const size_t nachher = resident();
#ifndef PH_SANITIZED
  EXPECT_LT(nachher, vorher + (96u << 20)) << "vorher " << (vorher >> 20) << " MiB, nachher " << (nachher >> 20) << " MiB";
#else
  (void)vorher;
  (void)nachher;
#endif
}

TEST_F(DienstTest, SlowRequestsAreClosedAfterTheTimeLimit) {
  LokalerDienst::Optionen o = optionen();
  o.frist = 300ms;
  o.kopfFrist = std::chrono::seconds(5);
  LokalerDienst kurz(o);
  ASSERT_EQ(starten(kurz), std::nullopt);
  const uint16_t p = kurz.port();
  const int fd = testnetz::verbinden(p);
  const auto anfang = std::chrono::steady_clock::now();
  ASSERT_TRUE(testnetz::senden(fd, "GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p) + "\r\n"));
  EXPECT_EQ(testnetz::bisEnde(fd, 10s), "");
  EXPECT_GE(std::chrono::steady_clock::now() - anfang, 250ms);
  close(fd);
  EXPECT_EQ(testnetz::fragen(p, testnetz::anfrage("GET", "/x", p)).status, 200);
}

// Idle connections, silent or with half a head, cannot lock a normal client out: beyond the head places
// (here 64), fresh connections take the places of those that waited longest for their head.
TEST_F(DienstTest, IdleConnectionsDoNotLockOthersOut) {
  LokalerDienst::Optionen o = optionen();
  o.ersterPort = testnetz::freierBlock(10);
  o.hoechstensKoepfe = 64;
  LokalerDienst d(o);
  ASSERT_EQ(starten(d), std::nullopt);
  const uint16_t p = d.port();
  std::vector<int> leer;
  for (int i = 0; i < 200; ++i) {
    leer.push_back(testnetz::verbinden(p));
    ASSERT_GE(leer.back(), 0) << i;
    if (i % 2) {
      ASSERT_TRUE(testnetz::senden(leer.back(), "GET /x HTTP/1.1\r\n"));
    }
  }
  const auto anfang = std::chrono::steady_clock::now();
  const auto a = testnetz::fragen(p, testnetz::anfrage("GET", "/normal", p), 10s);
  const auto dauer = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - anfang);
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.json["pfad"], "/normal");
  // The goal is well under 100 ms; the bound is generous for a loaded machine.
  EXPECT_LT(dauer, 3s) << dauer.count() << " ms";
  std::cout << "answered beside 200 idle connections in " << dauer.count() << " ms\n";
  // The idle connections that made room were closed without a reply.
  int geschlossen = 0;
  for (int fd : leer) {
    if (testnetz::lesbar(fd, 0ms)) {
      EXPECT_EQ(testnetz::bisEnde(fd, 1s), "");
      ++geschlossen;
    }
    close(fd);
  }
  EXPECT_GT(geschlossen, 0);
}

// A head has five seconds (here 300 ms); once it is complete, the body has a time of its own.
TEST_F(DienstTest, HeadTimeLimit) {
  LokalerDienst::Optionen o = optionen();
  o.kopfFrist = 300ms;
  LokalerDienst kurz(o);
  ASSERT_EQ(starten(kurz), std::nullopt);
  const uint16_t p = kurz.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(p) + "\r\n";
  const int halb = testnetz::verbinden(p);
  const int stumm = testnetz::verbinden(p);
  const int koerper = testnetz::verbinden(p);
  const auto anfang = std::chrono::steady_clock::now();
  ASSERT_TRUE(testnetz::senden(halb, "POST /x HTTP/1.1\r\n" + host));
  ASSERT_TRUE(testnetz::senden(koerper, "POST /x HTTP/1.1\r\n" + host + "Content-Length: 4\r\n\r\nab"));
  EXPECT_EQ(testnetz::bisEnde(halb, 10s), "");
  EXPECT_EQ(testnetz::bisEnde(stumm, 10s), "");
  EXPECT_GE(std::chrono::steady_clock::now() - anfang, 250ms);
  EXPECT_FALSE(testnetz::lesbar(koerper, 700ms));
  ASSERT_TRUE(testnetz::senden(koerper, "cd"));
  EXPECT_EQ(testnetz::zerlegen(testnetz::bisEnde(koerper)).json["koerper"], "abcd");
  for (int fd : {halb, stumm, koerper}) close(fd);
  EXPECT_EQ(aufrufe.load(), 1);
}

// The limits count each phase on its own: with every body place taken by a body that has begun, a fresh
// head is still read and answered, a further body waits unread until a place is free, and requests beyond
// the answering limit wait for a free place.
TEST_F(DienstTest, LimitsPerPhase) {
  LokalerDienst::Optionen o = optionen();
  o.hoechstensVerbindungen = 2;
  o.faeden = 1;
  LokalerDienst klein(o);
  ASSERT_EQ(starten(klein), std::nullopt);
  const uint16_t p = klein.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(p) + "\r\n";

  std::vector<int> koerper;
  for (int i = 0; i < 2; ++i) {
    koerper.push_back(testnetz::verbinden(p));
    ASSERT_TRUE(testnetz::senden(koerper.back(), "POST /k HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\no"));
  }
  EXPECT_EQ(testnetz::fragen(p, testnetz::anfrage("GET", "/frisch", p), 10s).json["pfad"], "/frisch");
  // A third body waits unread while the two others hold the body places: its last byte, sent once its head
  // has been read, stays unread.
  const int dritter = testnetz::verbinden(p);
  ASSERT_TRUE(testnetz::senden(dritter, "POST /dritter HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\no"));
  EXPECT_FALSE(testnetz::lesbar(dritter, 300ms));
  ASSERT_TRUE(testnetz::senden(dritter, "k"));
  EXPECT_FALSE(testnetz::lesbar(dritter, 500ms));
  ASSERT_TRUE(testnetz::senden(koerper[0], "k"));
  EXPECT_EQ(testnetz::zerlegen(testnetz::bisEnde(koerper[0])).status, 200);
  EXPECT_EQ(testnetz::zerlegen(testnetz::bisEnde(dritter)).json["koerper"], "ok");
  for (int fd : {koerper[0], koerper[1], dritter}) close(fd);

  // Four requests that wait in their route: two are answered at once, two wait read.
  aufrufe = 0;
  std::vector<std::future<testnetz::Antwort>> wartende;
  for (int i = 0; i < 4; ++i) {
    wartende.push_back(std::async(std::launch::async, [p] { return testnetz::fragen(p, testnetz::anfrage("GET", "/warte", p)); }));
    std::this_thread::sleep_for(100ms);  // one reader at a time
  }
  // The first two reach their route, however long a busy machine takes; the other two stay out.
  for (const auto bis = std::chrono::steady_clock::now() + 60s; aufrufe.load() < 2 && std::chrono::steady_clock::now() < bis;)
    std::this_thread::sleep_for(2ms);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(aufrufe.load(), 2);
  {
    std::lock_guard<std::mutex> halt(lock);
    weiter = true;
  }
  signal.notify_all();
  for (auto& w : wartende) EXPECT_EQ(w.get().status, 200);
  EXPECT_EQ(aufrufe.load(), 4);
}

// Requests that the routes answer at once are answered on the I/O thread, also while the pool's items wait.
TEST_F(DienstTest, ImmediateRoutesAnswerBesideWaitingOnes) {
  LokalerDienst::Optionen o = optionen();
  o.faeden = 1;
  o.hoechstensVerbindungen = 1;
  o.sofort = [](const std::string&, const std::string& p) { return p == "/sofort"; };
  LokalerDienst d(o);
  ASSERT_EQ(starten(d), std::nullopt);
  const uint16_t p = d.port();
  auto wartet = std::async(std::launch::async, [p] { return testnetz::fragen(p, testnetz::anfrage("GET", "/warte", p)); });
  for (const auto bis = std::chrono::steady_clock::now() + 60s; aufrufe.load() < 1 && std::chrono::steady_clock::now() < bis;)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(aufrufe.load(), 1);
  EXPECT_EQ(testnetz::fragen(p, testnetz::anfrage("GET", "/sofort", p), 10s).json["pfad"], "/sofort");
  EXPECT_EQ(wartet.wait_for(0s), std::future_status::timeout);
  {
    std::lock_guard<std::mutex> halt(lock);
    weiter = true;
  }
  signal.notify_all();
  EXPECT_EQ(wartet.get().status, 200);
}

// Waits until the service has closed `fd` (at most `frist`): what it sent, and whether it closed.
std::pair<std::string, bool> bisGeschlossen(int fd, std::chrono::milliseconds frist) {
  std::string daten;
  char puffer[4096];
  for (const auto bis = std::chrono::steady_clock::now() + frist; std::chrono::steady_clock::now() < bis;) {
    if (!testnetz::lesbar(fd, 10ms)) continue;
    const ssize_t n = recv(fd, puffer, sizeof puffer, 0);
    if (n <= 0) return {daten, true};
    daten.append(puffer, static_cast<size_t>(n));
  }
  return {daten, false};
}

// A body has its own time after the head, by its announced size at the least rate of 1 MiB/s (here 300 ms
// and 0.1 s for 100,000 bytes); a sender that keeps dripping bytes cannot stretch it.
TEST_F(DienstTest, SlowBodiesAreCutByTheirOwnTime) {
  LokalerDienst::Optionen o = optionen();
  o.koerperFrist = 300ms;
  LokalerDienst kurz(o);
  ASSERT_EQ(starten(kurz), std::nullopt);
  const uint16_t p = kurz.port();
  const int fd = testnetz::verbinden(p);
  ASSERT_TRUE(testnetz::senden(fd, "POST /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p) +
                                       "\r\nContent-Length: 100000\r\n\r\nab"));
  const auto anfang = std::chrono::steady_clock::now();
  std::pair<std::string, bool> ende{"", false};
  for (int i = 0; i < 200 && !ende.second; ++i) {
    send(fd, "x", 1, MSG_NOSIGNAL);
    ende = bisGeschlossen(fd, 50ms);
  }
  const auto dauer = std::chrono::steady_clock::now() - anfang;
  close(fd);
  EXPECT_TRUE(ende.second) << "still open after 10 s of dripping";
  EXPECT_EQ(ende.first, "");
  EXPECT_GE(dauer, 350ms);
  EXPECT_EQ(aufrufe.load(), 0);
  // A body that comes in time is read.
  EXPECT_EQ(testnetz::fragen(p, testnetz::anfrage("POST", "/x", p, std::string(100000, 'k'))).status, 200);
}

// With every body place held by slow bodies, a fresh body takes the place of one that fell behind the
// least rate after its grace; a body that was all there was answered.
TEST_F(DienstTest, SlowBodiesGiveWayToFreshConnections) {
  LokalerDienst::Optionen o = optionen();
  o.hoechstensVerbindungen = 2;
  o.faeden = 1;
  LokalerDienst klein(o);
  ASSERT_EQ(starten(klein), std::nullopt);
  const uint16_t p = klein.port();
  std::vector<int> langsam;
  for (int i = 0; i < 2; ++i) {
    langsam.push_back(testnetz::verbinden(p));
    ASSERT_TRUE(testnetz::senden(langsam.back(), "POST /langsam HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p) +
                                                     "\r\nContent-Length: 1000000\r\n\r\nx"));
  }
  const auto anfang = std::chrono::steady_clock::now();
  const int frisch = testnetz::verbinden(p);
  // Part of its body comes with the head, the rest a little later: it waits unread until the fresh body
  // has a place.
  ASSERT_TRUE(testnetz::senden(frisch, "POST /frisch HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p) +
                                           "\r\nContent-Length: 5\r\n\r\nhal"));
  // The slow ones drip on while the fresh one waits for its place.
  bool rest = false;
  while (!testnetz::lesbar(frisch, 100ms) && std::chrono::steady_clock::now() - anfang < 20s) {
    for (int fd : langsam) send(fd, "x", 1, MSG_NOSIGNAL);
    if (!rest) rest = testnetz::senden(frisch, "lo");
  }
  const auto dauer = std::chrono::steady_clock::now() - anfang;
  EXPECT_EQ(testnetz::zerlegen(testnetz::bisEnde(frisch, 10s)).json["pfad"], "/frisch");
  EXPECT_LT(dauer, 15s);
  // It waited for the grace: a body is not pushed out at once.
  EXPECT_GE(dauer, 1500ms);
  int verdraengt = 0;
  for (int fd : langsam) {
    if (testnetz::lesbar(fd, 0ms)) {
      EXPECT_EQ(testnetz::bisEnde(fd, 1s), "");
      ++verdraengt;
    }
    close(fd);
  }
  close(frisch);
  EXPECT_GE(verdraengt, 1);
  EXPECT_EQ(aufrufe.load(), 1);
}

// A route's limit known from the head: the body is never read, the reply comes at once, after the checks
// of Host and web pages; a body within the limit reaches the route.
TEST_F(DienstTest, BodiesBeyondARoutesLimitAreRefusedUnread) {
  LokalerDienst::Optionen o = optionen();
  std::atomic<int> gefragt{0};
  o.vorab = [&gefragt](const std::string& m, const std::string& pfad, uint64_t laenge)
      -> std::optional<Lieferung> {
    ++gefragt;
    if (m == "POST" && pfad == "/klein" && laenge > 10) return Lieferung::fehler(413, "zu groß");
    return std::nullopt;
  };
  LokalerDienst d(o);
  ASSERT_EQ(starten(d), std::nullopt);
  const uint16_t p = d.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(p) + "\r\n";
  struct Fall {
    std::string kopf;
    int status;
  };
  const std::vector<Fall> faelle = {
      {"POST /klein?x HTTP/1.1\r\n" + host + "Content-Length: 60000000\r\n\r\n", 413},
      {"POST /klein HTTP/1.1\r\nHost: anders:1\r\nContent-Length: 11\r\n\r\n", 421},
      {"POST /klein HTTP/1.1\r\n" + host + "Origin: https://x.example\r\nContent-Length: 11\r\n\r\n", 403},
      {"POST\r\n" + host + "Content-Length: 11\r\n\r\n", 400},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.kopf);
    // Only the head is sent: the reply cannot wait for the body.
    const int fd = testnetz::verbinden(p);
    ASSERT_TRUE(testnetz::senden(fd, f.kopf));
    const auto a = testnetz::zerlegen(testnetz::bisEnde(fd, 10s));
    close(fd);
    EXPECT_EQ(a.status, f.status);
    if (f.status == 413) {
      EXPECT_EQ(a.json, (json{{"error", "zu groß"}}));
    }
  }
  // A client that sends its whole body anyway still gets the reply.
  EXPECT_EQ(testnetz::fragen(p, testnetz::anfrage("POST", "/klein", p, std::string(5u << 20, 'k'))).status, 413);
  const auto a = testnetz::fragen(p, testnetz::anfrage("POST", "/klein", p, "0123456789"));
  EXPECT_EQ(a.json["koerper"], "0123456789");
  EXPECT_EQ(aufrufe.load(), 1);
  EXPECT_GE(gefragt.load(), 5);
}

// Requests whose route needs no library are answered on a lane of their own, also while the library's lane
// is full and more of its requests wait.
TEST_F(DienstTest, RoutesWithoutTheLibraryAnswerBesideItsQueue) {
  LokalerDienst::Optionen o = optionen();
  o.faeden = 1;
  o.hoechstensVerbindungen = 1;
  o.ohneKern = [](const std::string&, const std::string& p) { return p.rfind("/neben", 0) == 0; };
  LokalerDienst d(o);
  ASSERT_EQ(starten(d), std::nullopt);
  const uint16_t p = d.port();
  std::vector<std::future<testnetz::Antwort>> wartende;
  for (int i = 0; i < 3; ++i) {
    wartende.push_back(std::async(std::launch::async, [p] { return testnetz::fragen(p, testnetz::anfrage("GET", "/warte", p)); }));
  }
  for (const auto bis = std::chrono::steady_clock::now() + 60s; aufrufe.load() < 1 && std::chrono::steady_clock::now() < bis;)
    std::this_thread::sleep_for(2ms);
  ASSERT_EQ(aufrufe.load(), 1);
  for (const char* pfad : {"/neben/eins", "/neben/zwei"}) {
    const auto a = testnetz::fragen(p, testnetz::anfrage("POST", pfad, p, "{}"), 10s);
    EXPECT_EQ(a.json["pfad"], pfad);
  }
  for (auto& w : wartende) EXPECT_EQ(w.wait_for(0s), std::future_status::timeout);
  {
    std::lock_guard<std::mutex> halt(lock);
    weiter = true;
  }
  signal.notify_all();
  for (auto& w : wartende) EXPECT_EQ(w.get().status, 200);
}

// Ports that other programs hold are passed over: the first four of a block stay held by this test from the
// moment they were found free, the rest are handed back just before the start.
TEST(DienstPorts, BusyPortsAreSkipped) {
  testnetz::GehaltenerBlock block(10);
  const uint16_t erster = block.erster();
  ASSERT_NE(erster, 0);
  for (int i = 4; i < 10; ++i) block.freigeben(i);
  LokalerDienst::Optionen o;
  o.ersterPort = erster;
  o.melden = [](std::function<void()> f) { f(); };
  LokalerDienst dienst(o);
  std::promise<std::optional<std::string>> ergebnis;
  dienst.starten([&](std::optional<std::string> f) { ergebnis.set_value(f); });
  EXPECT_EQ(ergebnis.get_future().get(), std::nullopt);
  EXPECT_EQ(dienst.port(), erster + 4);
}

}  // namespace
