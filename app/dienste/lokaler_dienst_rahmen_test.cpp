// The application's service as `profi-probe dienst` serves it, in a child process on 127.0.0.1, under
// requests whose frame is hostile: heads of tens of MiB, bodies whose length is unreadable, given twice or
// in a transfer coding, and OpenQASM texts made of gate definitions. The child's memory is read from
// /proc/<pid>/status (VmHWM, its peak); times are held against the same run's quiet reference.
#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dienste/dienst_kind_testhilfe.h"
#include "dienste/dienst_netz_testhilfe.h"

using nlohmann::json;
using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

double sekunden(Uhr::duration d) { return std::chrono::duration<double>(d).count(); }

class DienstRahmen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kind.portsBelegt()) GTEST_SKIP() << kind.warumKeinPort();
    ASSERT_NE(kind.port(), 0) << kind.warumKeinPort();
    // The first description starts the library.
    ASSERT_EQ(frage("GET", "/v1/info").status, 200);
  }

  testnetz::Antwort frage(const std::string& methode, const std::string& pfad, const std::string& koerper = "",
                          std::chrono::milliseconds frist = 120s) {
    return testnetz::fragen(kind.port(), testnetz::anfrage(methode, pfad, kind.port(), koerper), frist);
  }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(kind.port()) + "\r\n"; }

  // The fastest of a few quiet GET /v1/info, in seconds.
  double ruhig() {
    double beste = 1e9;
    for (int i = 0; i < 5; ++i) {
      const Uhr::time_point a = Uhr::now();
      EXPECT_EQ(frage("GET", "/v1/info").status, 200);
      beste = std::min(beste, sekunden(Uhr::now() - a));
    }
    return beste;
  }

  testnetz::DienstKind kind{PH_PROBE};
};

// Four heads of 60 MiB at once (a /v1/info whose query never seems to end): each is answered 431 once the
// largest head is in, a /v1/info beside them is answered as fast as alone, and the child's peak hardly moves.
TEST_F(DienstRahmen, HugeHeadsAreRefusedAtTheirOwnLimit) {
  const double allein = ruhig();
  const std::string kopf = "GET /v1/info?" + std::string(60 * kMiB, 'a') + " HTTP/1.1\r\n" + host() + "\r\n";
  const size_t spitzeVorher = kind.speicher("VmHWM");
  ASSERT_GT(spitzeVorher, 0u);

  std::vector<std::future<testnetz::Geflutet>> grosse;
  for (int i = 0; i < 4; ++i) {
    grosse.push_back(std::async(std::launch::async, [&] { return testnetz::fluten(kind.port(), kopf, 120s); }));
  }
  // Beside them while they send.
  std::this_thread::yield();
  const Uhr::time_point gefragt = Uhr::now();
  const testnetz::Antwort info = frage("GET", "/v1/info");
  const double daneben = sekunden(Uhr::now() - gefragt);
  EXPECT_EQ(info.status, 200);
  for (auto& g : grosse) {
    const testnetz::Geflutet a = g.get();
    EXPECT_EQ(a.antwort.status, 431) << a.antwort.roh.substr(0, 200);
    EXPECT_EQ(a.antwort.json, (json{{"error", "Der Kopf der Anfrage ist zu groß: höchstens 64 KiB."}}));
  }
  const size_t spitze = kind.speicher("VmHWM");
  std::cout << "GET /v1/info alone " << allein * 1000 << " ms, beside four 60 MiB heads " << daneben * 1000
            << " ms; peak " << (spitzeVorher >> 20) << " MiB before, " << (spitze >> 20) << " MiB after\n";
  EXPECT_LT(daneben, 0.5 + 20 * allein) << "a request waited behind huge heads";
#ifndef PH_SANITIZED  // a sanitizer's quarantine and shadow memory grow with every allocation
  EXPECT_LT(spitze, spitzeVorher + 16 * kMiB) << "huge heads were kept";
#endif
  EXPECT_EQ(frage("GET", "/v1/info").status, 200);
}

// The body's framing follows HTTP/1.1: a length that cannot be read, or two that differ, is refused with
// 400; a length beyond any request closes the connection without a reply, however large the number; a
// transfer coding, which the service does not read, is refused with 411. Each of these ends the connection.
TEST_F(DienstRahmen, BodyFramingFollowsHttp) {
  const std::string lauf = json{{"program", "QUBITS 1\nX 0\n"}, {"shots", 4}}.dump();
  const std::string laenge = std::to_string(lauf.size());
  const json ungueltig = {{"error", "Ungültige Anfrage"}};
  const json kodiert = {
      {"error", "Der Dienst liest kein Transfer-Encoding: die Länge des Körpers gehört in Content-Length."}};
  std::ostringstream stuecke;
  stuecke << std::hex << lauf.size() << "\r\n" << lauf << "\r\n0\r\n\r\n";
  struct Fall {
    std::string anfrage;
    int status;  // 0: closed without a reply
    json antwort;
  };
  const std::string run = "POST /v1/run HTTP/1.1\r\n" + host();
  const std::vector<Fall> faelle = {
      {"GET /v1/info HTTP/1.1\r\n" + host() + "Content-Length: abc\r\n\r\n", 400, ungueltig},
      {run + "Content-Length: 1" + laenge + "x\r\n\r\n" + lauf, 400, ungueltig},
      {run + "Content-Length: 2\r\nContent-Length: " + laenge + "\r\n\r\n" + lauf, 400, ungueltig},
      {run + "Content-Length: " + laenge + "\r\nContent-Length: 2\r\n\r\n" + lauf, 400, ungueltig},
      {run + "Content-Length: " + laenge + ", 0\r\n\r\n" + lauf, 400, ungueltig},
      {run + "Content-Length: 9223372036854775809\r\n\r\n" + lauf, 0, nullptr},
      {run + "Content-Length: 18446744073709551617\r\n\r\n" + lauf, 0, nullptr},
      {run + "Transfer-Encoding: chunked\r\n\r\n" + stuecke.str(), 411, kodiert},
      {run + "Transfer-Encoding: chunked\r\nContent-Length: " + laenge + "\r\n\r\n" + lauf, 411, kodiert},
      // The same request with one length of its own is run.
      {run + "Content-Length: " + laenge + "\r\nContent-Length: " + laenge + "\r\n\r\n" + lauf, 200, nullptr},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.anfrage);
    const testnetz::Antwort a = testnetz::fragen(kind.port(), f.anfrage, 60s);
    EXPECT_EQ(a.status, f.status) << a.roh.substr(0, 300);
    if (!f.antwort.is_null()) {
      EXPECT_EQ(a.json, f.antwort);
    }
    if (f.status == 0) {
      EXPECT_EQ(a.roh, "");
    }
    if (f.status == 200) {
      EXPECT_EQ(a.json["counts"], (json{{"1", 4}}));
    }
  }
}

// Two Host headers are refused with 400, whichever of them is right; two Origin or two Sec-Fetch-Site
// headers count as a web page's request, whatever their values. A single one of each passes as before.
TEST_F(DienstRahmen, HeadersThatNameTheOriginStandOnce) {
  const std::string lauf = json{{"program", "QUBITS 1\nX 0\n"}, {"shots", 4}}.dump();
  const std::string laenge = "Content-Length: " + std::to_string(lauf.size()) + "\r\n";
  const json ungueltig = {{"error", "Ungültige Anfrage"}};
  const json webseite = {{"error", "Anfragen aus Webseiten sind nicht erlaubt."}};
  struct Fall {
    std::string kopfzeilen;
    int status;
    json antwort;  // null: the run's reply
  };
  const std::vector<Fall> faelle = {
      {"Host: beispiel.example\r\n" + host(), 400, ungueltig},
      {host() + "Host: beispiel.example\r\n", 400, ungueltig},
      {host() + host(), 400, ungueltig},
      {host() + "Origin: null\r\nOrigin: null\r\n", 403, webseite},
      {host() + "Origin: null\r\nOrigin: https://beispiel.example\r\n", 403, webseite},
      {host() + "Sec-Fetch-Site: none\r\nSec-Fetch-Site: none\r\n", 403, webseite},
      {host() + "Sec-Fetch-Site: none\r\nsec-fetch-site: cross-site\r\n", 403, webseite},
      {host() + "Origin: null\r\nSec-Fetch-Site: none\r\n", 200, nullptr},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.kopfzeilen);
    const testnetz::Antwort a =
        testnetz::fragen(kind.port(), "POST /v1/run HTTP/1.1\r\n" + f.kopfzeilen + laenge + "\r\n" + lauf, 60s);
    EXPECT_EQ(a.status, f.status) << a.roh.substr(0, 300);
    if (f.antwort.is_null()) {
      EXPECT_EQ(a.json["counts"], (json{{"1", 4}}));
    } else {
      EXPECT_EQ(a.json, f.antwort);
    }
  }
}

// Reads from `fd` until a whole reply head has come (or the connection ended, or `frist` passed).
std::string bisKopfende(int fd, std::chrono::milliseconds frist) {
  std::string daten;
  char c;
  for (const Uhr::time_point bis = Uhr::now() + frist; daten.find("\r\n\r\n") == std::string::npos;) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(bis - Uhr::now());
    if (rest.count() <= 0 || !testnetz::lesbar(fd, rest) || recv(fd, &c, 1, 0) != 1) break;
    daten.push_back(c);
  }
  return daten;
}

// A client that sends "Expect: 100-continue" and waits before its body (as curl does above 1 MiB) hears
// "HTTP/1.1 100 Continue" once its head is accepted, then sends the body and gets the run's reply; a head
// that is refused gets its final reply at once, and the body is never sent.
TEST_F(DienstRahmen, ExpectContinueIsAnsweredBeforeTheBody) {
  const std::string lauf =
      json{{"program", "QUBITS 1\nX 0\n"}, {"shots", 4}, {"fuellung", std::string(2 * kMiB, 'f')}}.dump();
  auto kopf = [&](const std::string& pfad, const std::string& mehr) {
    return "POST " + pfad + " HTTP/1.1\r\n" + mehr + "Content-Length: " + std::to_string(lauf.size()) +
           "\r\nExpect: 100-continue\r\n\r\n";
  };

  const int fd = testnetz::verbinden(kind.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(testnetz::senden(fd, kopf("/v1/run", host())));
  EXPECT_EQ(bisKopfende(fd, 60s), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(testnetz::senden(fd, lauf));
  const testnetz::Antwort a = testnetz::zerlegen(testnetz::bisEnde(fd, 60s));
  close(fd);
  EXPECT_EQ(a.status, 200) << a.roh.substr(0, 300);
  EXPECT_EQ(a.json["counts"], (json{{"1", 4}}));

  struct Fall {
    std::string kopf;
    int status;
  };
  const std::vector<Fall> abgelehnt = {
      {kopf("/v1/run", "Host: beispiel.example\r\n"), 421},
      {kopf("/v1/run", host() + "Origin: https://beispiel.example\r\n"), 403},
      {kopf("/api/run", host()), 413},
  };
  for (const Fall& f : abgelehnt) {
    SCOPED_TRACE(f.kopf);
    const int fd = testnetz::verbinden(kind.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testnetz::senden(fd, f.kopf));
    const testnetz::Antwort r = testnetz::zerlegen(testnetz::bisEnde(fd, 60s));
    close(fd);
    EXPECT_EQ(r.status, f.status) << r.roh.substr(0, 300);
    EXPECT_EQ(r.roh.find("100 Continue"), std::string::npos);
  }
}

// The child's peak while it answers `programm` on /v1/run, above its peak before; and the reply.
std::pair<size_t, testnetz::Antwort> spitzeUnter(const std::string& programm) {
  testnetz::DienstKind kind(PH_PROBE);
  EXPECT_NE(kind.port(), 0u) << kind.warumKeinPort();
  EXPECT_EQ(testnetz::fragen(kind.port(), testnetz::anfrage("GET", "/v1/info", kind.port())).status, 200);
  const std::string koerper = json{{"program", programm}, {"shots", 1}}.dump();
  const size_t vorher = kind.speicher("VmHWM");
  testnetz::Antwort a = testnetz::fragen(kind.port(), testnetz::anfrage("POST", "/v1/run", kind.port(), koerper), 300s);
  return {kind.speicher("VmHWM") - vorher, std::move(a)};
}

// An OpenQASM text of 16 MiB made of one-line gate definitions costs the service no more than a text of as
// many statements: each child reads one of them, and the peaks above their own start are compared.
TEST(DienstRahmenQasm, GateDefinitionsCostNoMoreThanStatements) {
  const std::string kopf = "OPENQASM 2.0;\nqreg q[1];\n";
  std::string anweisungen = kopf;
  while (anweisungen.size() < 16 * kMiB) anweisungen += "x q[0];\n";
  std::string definitionen = kopf;
  for (int i = 0; definitionen.size() < 16 * kMiB; ++i) {
    definitionen += "gate g" + std::to_string(i) + " a { x a; }\n";
  }
  definitionen += "x q[0];\n";

  const auto [durchAnweisungen, a] = spitzeUnter(anweisungen);
  EXPECT_EQ(a.status, 400) << a.roh.substr(0, 300);
  EXPECT_EQ(a.json.value("error", ""), "Zeile 65539: Das Programm braucht mehr als 65536 Anweisungen.");
  const Uhr::time_point anfang = Uhr::now();
  const auto [durchDefinitionen, d] = spitzeUnter(definitionen);
  const double dauer = sekunden(Uhr::now() - anfang);
  EXPECT_EQ(d.status, 400) << d.roh.substr(0, 300);
  EXPECT_EQ(d.json.value("error", ""), "Zeile 65539: Das Programm definiert mehr als 65536 Gatter.");
  std::cout << "16 MiB of statements: peak +" << (durchAnweisungen >> 20) << " MiB; of gate definitions: peak +"
            << (durchDefinitionen >> 20) << " MiB, " << dauer << " s with the child's start\n";
#ifndef PH_SANITIZED
  EXPECT_LT(durchDefinitionen, durchAnweisungen + durchAnweisungen / 2 + 16 * kMiB);
#endif
}

// Programs in the Pro window's format far beyond the library's 65,536 instruction lines, or with a line far
// beyond its 256 characters: each is refused at the line that goes too far, with the library's own German
// text, and the child's peak grows by less than four times the request's body (each child reads one).
TEST(DienstRahmenProfi, ProgramsBeyondTheLibrarysLimitsAreRefusedAtTheirLine) {
  struct Fall {
    std::string name;
    std::string programm;
    std::string fehler;
    int64_t zeile;
  };
  std::vector<Fall> faelle;
  {
    std::string x = "QUBITS 1\n";
    for (int i = 0; i < 20'000'000; ++i) x += "X\n";
    faelle.push_back({"20 million X lines", std::move(x), "Zeile 65538: Das Programm hat zu viele Anweisungen.", 65538});
  }
  {
    std::string h = "QUBITS 1\n";
    while (h.size() < 46 * kMiB) h += "H 0\n";
    faelle.push_back({"46 MiB of H 0", std::move(h), "Zeile 65538: Das Programm hat zu viele Anweisungen.", 65538});
  }
  {
    std::string lang = "QUBITS 1\nX";
    while (lang.size() < 38 * kMiB) lang += " 0";
    faelle.push_back({"one line of 38 MiB", std::move(lang), "Zeile 2: Eine Anweisung ist zu lang.", 2});
  }
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const Uhr::time_point anfang = Uhr::now();
    const size_t koerper = json{{"program", f.programm}, {"shots", 1}}.dump().size();
    const auto [spitze, a] = spitzeUnter(f.programm);
    EXPECT_EQ(a.status, 400) << a.roh.substr(0, 300);
    EXPECT_EQ(a.json, (json{{"error", f.fehler}, {"line", f.zeile}}));
    std::cout << f.name << " (a body of " << (koerper >> 20) << " MiB): peak +" << (spitze >> 20) << " MiB, "
              << sekunden(Uhr::now() - anfang) << " s with the child's start\n";
#ifndef PH_SANITIZED
    // The body, and the JSON parser's copy of its largest string, its raw token and the value it makes:
    // four times the body, with a little room for the allocator. The reader adds almost nothing.
    EXPECT_LT(spitze, 4 * koerper + 8 * kMiB) << "the request costs more than four times its body";
#endif
  }
}

// Error replies quote what the client sent by its first 200 characters: a Pauli word of 20 MB, an
// OpenQASM gate name of 8 MB and an unknown native gate name get replies of a few hundred bytes.
TEST_F(DienstRahmen, ErrorRepliesQuoteAtMostAFewHundredCharacters) {
  const std::string pauli(20'000'000, 'z');
  const std::string name(8'000'000, 'g');
  const std::string gekuerzt200 = std::string(200, 'g') + "…";
  struct Fall {
    std::string pfad;
    json koerper;
    std::string fehler;
  };
  const std::vector<Fall> faelle = {
      {"/v1/expectation", {{"program", "QUBITS 2\nH 0\n"}, {"pauli", "Z0 x" + pauli}},
       "„X" + std::string(199, 'Z') + "…“ verstehe ich nicht. Schreib zum Beispiel „Z0 Z1“ oder „X0 Y3“, Qubits 0 bis 1."},
      {"/v1/run", {{"program", "OPENQASM 2.0;\nqreg q[1];\n" + name + " q[0];\n"}},
       "Zeile 3: unbekanntes Gatter '" + gekuerzt200 + "'"},
      {"/v1/expectation", {{"program", "OPENQASM 2.0;\nqreg q[1];\n" + name + " q[0];\n"}, {"pauli", "Z0"}},
       "Zeile 3: unbekanntes Gatter '" + gekuerzt200 + "'"},
      {"/v1/run", {{"program", "QUBITS 1\n" + std::string(250, 'G') + "\n"}},
       "Zeile 2: Unbekanntes Gatter „" + std::string(200, 'G') + "…“. Erlaubt sind "},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.pfad + " " + f.fehler.substr(0, 80));
    const testnetz::Antwort a = frage("POST", f.pfad, f.koerper.dump(), 120s);
    EXPECT_EQ(a.status, 400) << a.roh.substr(0, 300);
    EXPECT_LT(a.koerper.size(), 2000u);
    EXPECT_EQ(a.json.value("error", "").substr(0, f.fehler.size()), f.fehler) << a.roh.substr(0, 600);
  }
}

}  // namespace
