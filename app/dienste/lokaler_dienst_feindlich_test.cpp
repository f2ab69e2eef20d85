// The application's service as `profi-probe dienst` serves it, in a child process on 127.0.0.1, under
// hostile clients: slow bodies beside a normal request, the job routes beside a flood of library runs, the
// child's own memory (VmRSS and VmHWM of /proc/<pid>/status) under large bodies and large replies, bodies
// sent just above the least rate, runs whose clients leave at once, and thousands of idle connections that
// come back as soon as they are closed. The service keeps its real limits here; each scenario is bounded
// in requests and time; times are compared with the same run's quiet reference.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "dienste/dienst_kind_testhilfe.h"
#include "dienste/dienst_netz_testhilfe.h"

using nlohmann::json;
using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

namespace {

double sekunden(Uhr::duration d) { return std::chrono::duration<double>(d).count(); }

class DienstFeindlich : public ::testing::Test {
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

  testnetz::DienstKind kind{PH_PROBE};
};

// Waits until the peer has closed `fd` (at most `frist`); what it sent before, and whether it closed.
std::pair<std::string, bool> bisGeschlossen(int fd, Uhr::time_point frist) {
  std::string daten;
  char puffer[4096];
  while (Uhr::now() < frist) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - Uhr::now());
    if (!testnetz::lesbar(fd, std::max(rest, 1ms))) continue;
    const ssize_t n = recv(fd, puffer, sizeof puffer, 0);
    if (n <= 0) return {daten, true};
    daten.append(puffer, static_cast<size_t>(n));
  }
  return {daten, false};
}

// 64 connections that send a whole head announcing a body of 1,000,000 bytes and then one byte every half
// second hold every reader's place; a normal request still gets one, and the slow bodies are cut long before
// the connection's whole time of 30 s.
TEST_F(DienstFeindlich, SlowBodiesDoNotLockOthersOut) {
  const uint16_t port = kind.port();
  const std::string kopf = "POST /v1/run HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Length: 1000000\r\n\r\n";
  std::vector<int> langsam;
  for (int i = 0; i < 64; ++i) {
    const int fd = testnetz::verbinden(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testnetz::senden(fd, kopf));
    langsam.push_back(fd);
  }
  const Uhr::time_point anfang = Uhr::now();
  std::atomic<int> tropfen{0};
  std::atomic<bool> halt{false};
  std::thread tropfer([&] {
    while (!halt && Uhr::now() < anfang + 60s) {
      for (int fd : langsam) send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      ++tropfen;
      std::this_thread::sleep_for(500ms);
    }
  });
  // The slow senders have held their places for a while (three seconds of drops).
  while (tropfen.load() < 6) std::this_thread::sleep_for(10ms);

  const Uhr::time_point gefragt = Uhr::now();
  const testnetz::Antwort info = frage("GET", "/v1/info", "", 60s);
  const double warten = sekunden(Uhr::now() - gefragt);
  std::cout << "GET /v1/info beside 64 slow bodies: " << warten * 1000 << " ms\n";
  EXPECT_EQ(info.status, 200);
  EXPECT_LT(warten, 10.0) << "a normal request waited behind slow bodies";

  // Every slow body is cut without a reply, whatever it still sends.
  double spaetestens = 0;
  int offen = 0;
  for (int fd : langsam) {
    const auto [daten, zu] = bisGeschlossen(fd, anfang + 40s);
    EXPECT_EQ(daten, "");
    if (zu) spaetestens = std::max(spaetestens, sekunden(Uhr::now() - anfang));
    else ++offen;
  }
  halt = true;
  tropfer.join();
  for (int fd : langsam) close(fd);
  std::cout << "the last slow body was cut after " << spaetestens << " s\n";
  EXPECT_EQ(offen, 0);
  EXPECT_LT(spaetestens, 20.0);
  EXPECT_EQ(frage("GET", "/v1/info").status, 200);
}

// Behind a flood of 120 library runs, the job routes (submit, cancel, status) are answered while the flood
// still waits, not after the 56 runs that wait beyond the 64 places of the library's lane.
TEST_F(DienstFeindlich, JobRoutesAnswerBesideAFloodOfRuns) {
  // A run that keeps the library busy for a while: 19 qubits, 120 gates.
  std::string programm = "QUBITS 19\n";
  for (int i = 0; i < 60; ++i) programm += "H " + std::to_string(i % 19) + "\nCX " + std::to_string(i % 19) + " " +
                                           std::to_string((i + 1) % 19) + "\n";
  const std::string lauf = json{{"program", programm}, {"shots", 1}}.dump();
  const Uhr::time_point einzelnAnfang = Uhr::now();
  ASSERT_EQ(frage("POST", "/v1/run", lauf).status, 200);
  std::cout << "one run alone: " << sekunden(Uhr::now() - einzelnAnfang) * 1000 << " ms\n";

  constexpr int kFlut = 120;
  std::atomic<int> beantwortet{0};  // runs of the flood answered with their counts
  std::vector<std::future<testnetz::Antwort>> flut;
  for (int i = 0; i < kFlut; ++i) {
    flut.push_back(std::async(std::launch::async, [&] {
      testnetz::Antwort a = frage("POST", "/v1/run", lauf, 600s);
      if (a.status == 200) ++beantwortet;
      return a;
    }));
  }
  // The flood is in: the library has answered its first run.
  for (const auto bis = Uhr::now() + 300s; beantwortet.load() == 0 && Uhr::now() < bis;)
    std::this_thread::sleep_for(1ms);

  struct Schritt {
    std::string name;
    double sekunden;
    int davor;    // runs of the flood answered before the request was sent
    int waehrend;  // and while it was on its way
  };
  std::vector<Schritt> schritte;
  auto gemessen = [&](const std::string& name, const std::string& methode, const std::string& pfad,
                      const std::string& koerper) {
    const Uhr::time_point a = Uhr::now();
    const int davor = beantwortet.load();
    testnetz::Antwort antwort = frage(methode, pfad, koerper, 600s);
    schritte.push_back({name, sekunden(Uhr::now() - a), davor, beantwortet.load() - davor});
    return antwort;
  };
  const testnetz::Antwort auftrag = gemessen(
      "POST /api/run", "POST", "/api/run", json{{"request", {{"preset", "flip"}}}, {"clientKey", "flut"}}.dump());
  ASSERT_EQ(auftrag.status, 202) << auftrag.roh;
  const std::string id = auftrag.json["id"].get<std::string>();
  const testnetz::Antwort abbruch = gemessen("POST /api/cancel", "POST", "/api/cancel", json{{"id", id}}.dump());
  const testnetz::Antwort stand = gemessen("GET /api/jobs/<id>", "GET", "/api/jobs/" + id, "");
  const testnetz::Antwort status = gemessen("GET /api/status", "GET", "/api/status", "");

  for (auto& f : flut) {
    const testnetz::Antwort a = f.get();
    EXPECT_EQ(a.status, 200) << a.roh.substr(0, 300);
  }
  EXPECT_EQ(abbruch.status, 200);
  EXPECT_EQ(abbruch.json, (json{{"ok", true}}));
  EXPECT_EQ(stand.status, 200);
  // The job may have got the library before the cancel came; either way it is no longer running.
  const std::string ende = stand.json.value("status", "");
  EXPECT_TRUE(ende == "cancelled" || ende == "completed") << stand.roh;
  EXPECT_EQ(status.status, 200);
  for (const Schritt& s : schritte) {
    std::cout << s.name << " beside the flood: " << s.sekunden * 1000 << " ms, while " << s.waehrend
              << " runs were answered (" << s.davor << " of " << kFlut << " before)\n";
    EXPECT_LT(s.waehrend, 30) << s.name << " waited for the flood";
    EXPECT_LT(s.sekunden, 10.0) << s.name;
  }
  std::cout << "the job ended " << ende << "\n";
}

// Ten bodies of 20 MiB at once to the job API, which never takes so much, and then ten to a run route that
// reads them: the child's peak stays below the bodies' own size, and its memory goes back afterwards.
TEST_F(DienstFeindlich, LargeBodiesCostLittleAndMemoryGoesBack) {
  constexpr int kAnzahl = 10;
  constexpr size_t kGross = 20u << 20;
  const size_t vorher = kind.speicher("VmRSS");
  const size_t spitzeVorher = kind.speicher("VmHWM");
  ASSERT_GT(vorher, 0u);

  // The memory goes back once the connections are done: the resident size, as soon as it is below
  // `grenze` (at most 20 s later).
  auto rssUnter = [&](size_t grenze) {
    size_t rss = kind.speicher("VmRSS");
    for (const auto bis = Uhr::now() + 20s; rss >= grenze && Uhr::now() < bis; rss = kind.speicher("VmRSS"))
      std::this_thread::sleep_for(50ms);
    return rss;
  };
  auto gleichzeitig = [&](const std::string& pfad, const std::string& koerper) {
    std::vector<std::future<testnetz::Antwort>> alle;
    for (int i = 0; i < kAnzahl; ++i) {
      alle.push_back(std::async(std::launch::async, [&] { return frage("POST", pfad, koerper, 300s); }));
    }
    std::vector<testnetz::Antwort> antworten;
    for (auto& a : alle) antworten.push_back(a.get());
    return antworten;
  };

  std::string job = R"({"clientKey":"gross","request":{"preset":"flip","lockProtocol":")";
  job += std::string(kGross, 'p') + "\"}}";
  for (const testnetz::Antwort& a : gleichzeitig("/api/run", job)) {
    EXPECT_EQ(a.status, 413) << a.roh.substr(0, 200);
    EXPECT_EQ(a.json.value("error", "").rfind("Der Auftrag ist zu groß", 0), 0u) << a.koerper;
  }
  const size_t spitze = kind.speicher("VmHWM");
  const size_t danach = rssUnter(vorher + (32u << 20));
  std::cout << "ten 20 MiB bodies to /api/run: " << (vorher >> 20) << " MiB before, peak " << (spitze >> 20)
            << " MiB (" << (spitzeVorher >> 20) << " MiB before), " << (danach >> 20) << " MiB after\n";
  EXPECT_LT(spitze, std::max(vorher, spitzeVorher) + kAnzahl * kGross) << "peak above the bodies' own size";
#ifndef PH_SANITIZED  // a sanitizer's quarantine keeps freed memory resident
  EXPECT_LT(danach, vorher + (32u << 20));
#endif

  // A run route has no limit of its own below the largest request: the bodies are read and refused after.
  // What the allocator keeps afterwards is bounded by its trim threshold per arena (up to 64 MiB each), not
  // by the bodies.
  const std::string ohneProgramm = "{\"programm\":\"" + std::string(kGross, 'q') + "\"}";
  for (const testnetz::Antwort& a : gleichzeitig("/v1/run", ohneProgramm)) EXPECT_EQ(a.status, 400);
  const size_t zuletzt = rssUnter(vorher + (200u << 20));
  std::cout << "ten 20 MiB bodies to /v1/run: " << (zuletzt >> 20) << " MiB after, peak "
            << (kind.speicher("VmHWM") >> 20) << " MiB\n";
#ifndef PH_SANITIZED
  EXPECT_LT(zuletzt, vorher + (200u << 20)) << "memory kept after large bodies";
#endif
  EXPECT_EQ(frage("GET", "/api/status").status, 200);
}

// The memory goes back once the connections are done: the child's resident size, as soon as it is below
// `grenze` (at most 20 s later).
size_t rssUnter(const testnetz::DienstKind& kind, size_t grenze) {
  size_t rss = kind.speicher("VmRSS");
  for (const auto bis = Uhr::now() + 20s; rss >= grenze && Uhr::now() < bis; rss = kind.speicher("VmRSS"))
    std::this_thread::sleep_for(50ms);
  return rss;
}

// One exchange whose reply is only measured, not kept: its status and its size in bytes.
std::pair<int, size_t> gemessen(uint16_t port, const std::string& anfrage) {
  const int fd = testnetz::verbinden(port);
  if (fd < 0) return {0, 0};
  testnetz::senden(fd, anfrage);
  std::string anfang;
  size_t groesse = 0;
  char puffer[65536];
  while (testnetz::lesbar(fd, 300s)) {
    const ssize_t n = recv(fd, puffer, sizeof puffer, 0);
    if (n <= 0) break;
    if (anfang.size() < 64) anfang.append(puffer, static_cast<size_t>(std::min<ssize_t>(n, 64)));
    groesse += static_cast<size_t>(n);
  }
  close(fd);
  const int status = anfang.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(anfang.c_str() + 9) : 0;
  return {status, groesse};
}

double median(std::vector<double> werte) {
  std::sort(werte.begin(), werte.end());
  return werte.empty() ? 0 : werte[werte.size() / 2];
}

// Sixteen runs at once whose replies are 16.5 MB each (a million distinct answers of 20 qubits): the
// child's peak stays near its budget of 512 MiB, not at the sum of what is asked, and its memory goes back
// once the replies are out.
TEST_F(DienstFeindlich, LargeRepliesStayWithinTheBudget) {
  const size_t vorher = kind.speicher("VmRSS");
  ASSERT_GT(vorher, 0u);
  std::string programm = "QUBITS 20\n";
  for (int q = 0; q < 20; ++q) programm += "H " + std::to_string(q) + "\n";
  const std::string lauf = json{{"program", programm}, {"shots", 1048576}}.dump();
  const uint16_t port = kind.port();
  std::vector<std::future<std::pair<int, size_t>>> alle;
  for (int i = 0; i < 16; ++i) {
    alle.push_back(std::async(std::launch::async, [&] { return gemessen(port, testnetz::anfrage("POST", "/v1/run", port, lauf)); }));
  }
  for (auto& a : alle) {
    const auto [status, groesse] = a.get();
    EXPECT_EQ(status, 200);
    EXPECT_GT(groesse, 16'000'000u);
  }
  const size_t spitze = kind.speicher("VmHWM");
  const size_t danach = rssUnter(kind, vorher + (200u << 20));
  std::cout << "16 replies of 16.5 MB at once: " << (vorher >> 20) << " MiB before, peak " << (spitze >> 20)
            << " MiB, " << (danach >> 20) << " MiB after\n";
#ifndef PH_SANITIZED  // a sanitizer's quarantine keeps freed memory resident
  EXPECT_LT(spitze, vorher + (800u << 20)) << "peak far beyond the budget";
  EXPECT_LT(danach, vorher + (200u << 20)) << "memory kept after the replies";
#endif
}

// Ten valid bodies of 60 MiB at once: their runs are small, but reading and parsing them is not. The peak
// stays near the budget, and the memory goes back afterwards. Bodies wait unread for room; on a slow
// machine one that waited the whole time limit hears that the service is busy.
TEST_F(DienstFeindlich, LargeBodiesStayWithinTheBudget) {
  const size_t vorher = kind.speicher("VmRSS");
  ASSERT_GT(vorher, 0u);
  const uint16_t port = kind.port();
  std::vector<std::future<std::pair<int, size_t>>> alle;
  const std::string gross =
      json{{"program", "QUBITS 1\nH 0\n"}, {"shots", 1}, {"fuellung", std::string(60u << 20, 'f')}}.dump();
  for (int i = 0; i < 10; ++i) {
    alle.push_back(std::async(std::launch::async, [&] { return gemessen(port, testnetz::anfrage("POST", "/v1/run", port, gross)); }));
  }
  int beantwortet = 0;
  for (auto& a : alle) {
    const int status = a.get().first;
    EXPECT_TRUE(status == 200 || status == 503) << status;
    beantwortet += status == 200;
  }
  EXPECT_GE(beantwortet, 1);
  const size_t spitze2 = kind.speicher("VmHWM");
  const size_t danach2 = rssUnter(kind, vorher + (200u << 20));
  std::cout << "ten bodies of 60 MiB at once: " << (vorher >> 20) << " MiB before, peak " << (spitze2 >> 20)
            << " MiB, " << (danach2 >> 20) << " MiB after\n";
#ifndef PH_SANITIZED
  EXPECT_LT(spitze2, vorher + (800u << 20)) << "peak far beyond the budget";
  EXPECT_LT(danach2, vorher + (200u << 20)) << "memory kept after the bodies";
#endif
}

// 64 clients announce bodies of 20 MB and send them at 1.2 MB/s, just above the least rate: a fresh
// GET /v1/info is answered about as fast as without them.
TEST_F(DienstFeindlich, BodiesJustAboveTheLeastRateLeaveRoomForFreshClients) {
  const uint16_t port = kind.port();
  std::vector<double> ruhig;
  for (int i = 0; i < 5; ++i) {
    const Uhr::time_point a = Uhr::now();
    ASSERT_EQ(frage("GET", "/v1/info").status, 200);
    ruhig.push_back(sekunden(Uhr::now() - a));
  }
  const std::string kopf = "POST /v1/run HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Length: 20000000\r\n\r\n";
  std::vector<int> sender;
  for (int i = 0; i < 64; ++i) {
    const int fd = testnetz::verbinden(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testnetz::senden(fd, kopf));
    sender.push_back(fd);
  }
  std::atomic<bool> halt{false};
  std::atomic<int> runden{0};
  std::thread tropfer([&] {
    const std::string stueck(60'000, 'x');  // every 50 ms: 1.2 MB/s
    while (!halt) {
      for (int fd : sender) send(fd, stueck.data(), stueck.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ++runden;
      std::this_thread::sleep_for(50ms);
    }
  });
  // The senders have held their places for a while (two seconds of sending).
  while (runden.load() < 40) std::this_thread::sleep_for(10ms);
  std::vector<double> daneben;
  for (int i = 0; i < 5; ++i) {
    const Uhr::time_point a = Uhr::now();
    EXPECT_EQ(frage("GET", "/v1/info", "", 60s).status, 200);
    daneben.push_back(sekunden(Uhr::now() - a));
  }
  halt = true;
  tropfer.join();
  for (int fd : sender) close(fd);
  const double still = median(ruhig), voll = *std::max_element(daneben.begin(), daneben.end());
  std::cout << "GET /v1/info: " << still * 1000 << " ms quiet, at most " << voll * 1000
            << " ms beside 64 bodies at 1.2 MB/s\n";
  EXPECT_LT(voll, 20 * still + 0.5) << "a fresh client waited for the bodies";
}

// A program of about half a second on this machine: layers of H, T and CX over as many qubits as that
// takes (the one run alone is measured).
std::pair<std::string, double> halbeSekunde(const std::function<double(const std::string&)>& messen) {
  std::string lauf;
  double dauer = 0;
  for (int n = 14; n <= 24; n += 2) {
    std::string programm = "QUBITS " + std::to_string(n) + "\n";
    for (int schicht = 0; schicht < 20; ++schicht) {
      for (int q = 0; q < n; ++q) {
        programm += "H " + std::to_string(q) + "\nT " + std::to_string(q) + "\nCX " + std::to_string(q) + " " +
                    std::to_string((q + 1) % n) + "\n";
      }
    }
    lauf = json{{"program", programm}, {"shots", 1}}.dump();
    dauer = messen(lauf);
    if (dauer >= 0.4) break;
  }
  return {lauf, dauer};
}

// Thirty clients each send a run of about half a second and close their connection at once: runs whose
// client has gone are dropped or cancelled, so a fresh small run waits for about one of them, not thirty.
TEST_F(DienstFeindlich, RunsOfClientsThatLeftAreDroppedOrCancelled) {
  const uint16_t port = kind.port();
  const auto [lauf, einzeln] = halbeSekunde([&](const std::string& l) {
    const Uhr::time_point a = Uhr::now();
    EXPECT_EQ(frage("POST", "/v1/run", l).status, 200);
    return sekunden(Uhr::now() - a);
  });
  const std::string klein = json{{"program", "QUBITS 2\nH 0\nCX 0 1\n"}, {"shots", 16}}.dump();
  const Uhr::time_point ruhigAnfang = Uhr::now();
  ASSERT_EQ(frage("POST", "/v1/run", klein).status, 200);
  const double ruhig = sekunden(Uhr::now() - ruhigAnfang);

  constexpr int kGegangen = 30;
  for (int i = 0; i < kGegangen; ++i) {
    const int fd = testnetz::verbinden(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testnetz::senden(fd, testnetz::anfrage("POST", "/v1/run", port, lauf)));
    close(fd);
  }
  const Uhr::time_point a = Uhr::now();
  const testnetz::Antwort frisch = frage("POST", "/v1/run", klein, 300s);
  const double warten = sekunden(Uhr::now() - a);
  std::cout << "one run alone " << einzeln * 1000 << " ms; a small run " << ruhig * 1000 << " ms quiet, "
            << warten * 1000 << " ms after " << kGegangen << " clients left their runs\n";
  EXPECT_EQ(frisch.status, 200);
  // All thirty computed would take thirty times one run.
  EXPECT_LT(warten, 5 * einzeln + 20 * ruhig + 1.0) << "runs of clients that left were computed";
}

// 2,000 idle connections that connect again as soon as the service closes them: a real request beside them
// is answered about as fast as without them.
TEST_F(DienstFeindlich, ReconnectingIdleClientsDoNotSlowARealRequest) {
  constexpr int kLeer = 2000;
  rlimit grenze{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &grenze), 0);
  if (grenze.rlim_max != RLIM_INFINITY && grenze.rlim_max < kLeer + 256) GTEST_SKIP() << "too few descriptors";
  if (grenze.rlim_cur != RLIM_INFINITY && grenze.rlim_cur < kLeer + 256) {
    grenze.rlim_cur = std::min<rlim_t>(grenze.rlim_max, 2 * kLeer);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &grenze), 0);
  }
  const uint16_t port = kind.port();
  auto messen = [&](int anzahl) {
    std::vector<double> zeiten;
    for (int i = 0; i < anzahl; ++i) {
      const Uhr::time_point a = Uhr::now();
      EXPECT_EQ(frage("GET", "/v1/info", "", 60s).status, 200);
      zeiten.push_back(sekunden(Uhr::now() - a));
    }
    return zeiten;
  };
  const double ruhig = median(messen(9));

  std::atomic<bool> halt{false};
  std::atomic<int> verbunden{0}, wieder{0};
  std::thread flut([&] {
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    std::unordered_set<int> offen;
    sockaddr_in ziel{};
    ziel.sin_family = AF_INET;
    ziel.sin_port = htons(port);
    ziel.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto oeffnen = [&] {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      connect(fd, reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel);
      epoll_event e{};
      e.events = EPOLLIN | EPOLLRDHUP;
      e.data.fd = fd;
      epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
      offen.insert(fd);
    };
    for (int i = 0; i < kLeer; ++i) {
      oeffnen();
      ++verbunden;
    }
    std::vector<epoll_event> bereit(256);
    while (!halt) {
      const int n = epoll_wait(ep, bereit.data(), static_cast<int>(bereit.size()), 50);
      for (int i = 0; i < n; ++i) {
        // Closed by the service, or refused: again at once.
        offen.erase(bereit[static_cast<size_t>(i)].data.fd);
        close(bereit[static_cast<size_t>(i)].data.fd);
        oeffnen();
        ++wieder;
      }
    }
    for (int fd : offen) close(fd);
    close(ep);
  });
  while (verbunden.load() < kLeer) std::this_thread::sleep_for(10ms);
  std::vector<double> daneben = messen(9);
  // Once the service has closed them after their head's time, they all come back at once.
  for (const auto bis = Uhr::now() + 60s; wieder.load() < kLeer && Uhr::now() < bis;) {
    const std::vector<double> mehr = messen(1);
    daneben.insert(daneben.end(), mehr.begin(), mehr.end());
  }
  const std::vector<double> danach = messen(9);
  daneben.insert(daneben.end(), danach.begin(), danach.end());
  halt = true;
  flut.join();
  const double voll = median(daneben);
  std::cout << "GET /v1/info: " << ruhig * 1000 << " ms quiet, median " << voll * 1000 << " ms, at most "
            << *std::max_element(daneben.begin(), daneben.end()) * 1000 << " ms beside " << kLeer
            << " reconnecting idle connections (" << wieder.load() << " reconnects)\n";
  EXPECT_LT(voll, 10 * ruhig + 0.3) << "a real request waited behind idle connections";
}

}  // namespace
