// The memory promise of the application's service as `profi-probe dienst` serves it, in a child process on
// 127.0.0.1, measured from the child's /proc/<pid>/status: replies that nobody reads and very large replies
// stay within the budget of 512 MiB with a margin of 64 MiB; heads that announce a body and never send it
// shut out no real POST; and what a request used goes back once the service is idle, whatever its size.
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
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

constexpr size_t kMiB = size_t{1} << 20;
#ifndef PH_SANITIZED  // a sanitizer's quarantine keeps freed memory resident: no bound on the peak there
// The budget and the margin the service keeps beside it.
constexpr size_t kBudgetMitRand = 512 * kMiB + 64 * kMiB;
#endif

double sekunden(Uhr::duration d) { return std::chrono::duration<double>(d).count(); }

class DienstSpeicher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kind.portsBelegt()) GTEST_SKIP() << kind.warumKeinPort();
    ASSERT_NE(kind.port(), 0) << kind.warumKeinPort();
    // The first description starts the library.
    ASSERT_EQ(frage("GET", "/v1/info").status, 200);
    ASSERT_EQ(frage("POST", "/v1/run", json{{"program", "QUBITS 2\nH 0\nCX 0 1\n"}, {"shots", 16}}.dump()).status, 200);
    ruhig = kind.speicher("VmRSS");
    ASSERT_GT(ruhig, 0u);
  }

  testnetz::Antwort frage(const std::string& methode, const std::string& pfad, const std::string& koerper = "",
                          std::chrono::milliseconds frist = 120s) {
    return testnetz::fragen(kind.port(), testnetz::anfrage(methode, pfad, kind.port(), koerper), frist);
  }

  // The child's resident size once it is below `grenze`, or after `frist`.
  size_t rssUnter(size_t grenze, std::chrono::milliseconds frist) {
    size_t rss = kind.speicher("VmRSS");
    for (const auto bis = Uhr::now() + frist; rss >= grenze && Uhr::now() < bis; rss = kind.speicher("VmRSS"))
      std::this_thread::sleep_for(50ms);
    return rss;
  }

  testnetz::DienstKind kind{PH_PROBE};
  size_t ruhig = 0;  // the child's resident size, idle, after its first run
};

std::string alleH(int qubits) {
  std::string programm = "QUBITS " + std::to_string(qubits) + "\n";
  for (int q = 0; q < qubits; ++q) programm += "H " + std::to_string(q) + "\n";
  return programm;
}

// A connection that reads nothing, with a receive buffer of 4 KiB, or -1.
int nichtLesend(uint16_t port) { return testnetz::verbinden(port, 4096); }

// Bytes waiting unread on `fd`.
int wartend(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

void zuruecksetzen(int fd) {
  const linger sofort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &sofort, sizeof sofort);
  close(fd);
}

// One exchange whose reply is only measured, not kept: its status and its size in bytes.
std::pair<int, size_t> gemessen(uint16_t port, const std::string& anfrage) {
  const int fd = testnetz::verbinden(port);
  if (fd < 0) return {0, 0};
  testnetz::senden(fd, anfrage);
  std::string anfang;
  size_t groesse = 0;
  std::vector<char> puffer(1 << 20);
  while (testnetz::lesbar(fd, 300s)) {
    const ssize_t n = recv(fd, puffer.data(), puffer.size(), 0);
    if (n <= 0) break;
    if (anfang.size() < 64) anfang.append(puffer.data(), static_cast<size_t>(std::min<ssize_t>(n, 64)));
    groesse += static_cast<size_t>(n);
  }
  close(fd);
  const int status = anfang.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(anfang.c_str() + 9) : 0;
  return {status, groesse};
}

// Twelve clients ask for runs whose replies are 16.5 MB each (a million distinct answers of 20 qubits) and
// never read them: every reply is made, and the child's peak stays within the budget; once the clients are
// gone the memory goes back. Then six clients that read ask for replies of 68 MB each (60 qubits): the same.
TEST_F(DienstSpeicher, RepliesNobodyReadsAndLargeRepliesStayWithinTheBudget) {
  const uint16_t port = kind.port();
  const std::string zwanzig = json{{"program", alleH(20)}, {"shots", 1048576}}.dump();
  std::vector<int> stumm;
  for (int i = 0; i < 12; ++i) {
    const int fd = nichtLesend(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testnetz::senden(fd, testnetz::anfrage("POST", "/v1/run", port, zwanzig)));
    stumm.push_back(fd);
  }
  // Every reply has begun to arrive: its run is done.
  const auto bis = Uhr::now() + 600s;
  for (int fd : stumm)
    while (wartend(fd) == 0 && Uhr::now() < bis) std::this_thread::sleep_for(20ms);
  int begonnen = 0;
  std::string anfang;
  for (int fd : stumm) {
    if (wartend(fd) == 0) continue;
    ++begonnen;
    char kopf[16] = {};
    recv(fd, kopf, 15, MSG_PEEK);
    anfang = kopf;
  }
  const size_t spitze = kind.speicher("VmHWM");
  for (int fd : stumm) zuruecksetzen(fd);
  const size_t danach = rssUnter(ruhig + 64 * kMiB, 20s);
  std::cout << "12 unread replies of 16.5 MB: " << (ruhig >> 20) << " MiB idle, peak " << (spitze >> 20) << " MiB, "
            << (danach >> 20) << " MiB after the clients left\n";
  EXPECT_EQ(begonnen, 12);
  EXPECT_EQ(anfang.rfind("HTTP/1.1 200 ", 0), 0u) << anfang;
#ifndef PH_SANITIZED  // a sanitizer's quarantine keeps freed memory resident
  EXPECT_LT(spitze, ruhig + kBudgetMitRand) << "replies nobody reads passed the budget";
  EXPECT_LT(danach, ruhig + 64 * kMiB) << "memory kept after the clients left";
#endif

  const std::string sechzig = json{{"program", alleH(60)}, {"shots", 1048576}}.dump();
  std::vector<std::future<std::pair<int, size_t>>> lesend;
  for (int i = 0; i < 6; ++i) {
    lesend.push_back(std::async(std::launch::async, [&] {
      return gemessen(port, testnetz::anfrage("POST", "/v1/run", port, sechzig));
    }));
  }
  for (auto& f : lesend) {
    const auto [status, groesse] = f.get();
    EXPECT_EQ(status, 200);
    EXPECT_GT(groesse, 60'000'000u);
  }
  const size_t spitze2 = kind.speicher("VmHWM");
  std::cout << "six replies of 68 MB read at once: peak " << (spitze2 >> 20) << " MiB\n";
#ifndef PH_SANITIZED
  EXPECT_LT(spitze2, ruhig + kBudgetMitRand) << "large replies passed the budget";
#endif
}

// 73 connections each send only the head of a POST that announces 32 MiB, and connect again whenever the
// service closes them: a real POST whose body follows its head 50 ms later, and one of 300 KB, are
// answered 200 within 3 s.
TEST_F(DienstSpeicher, AnnouncedBodiesDoNotShutOutPosts) {
  const uint16_t port = kind.port();
  const std::string kopf = "POST /v1/run HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Length: 33554432\r\n\r\n";
  std::atomic<bool> halt{false};
  std::atomic<int> gesendet{0}, wieder{0};
  std::thread flut([&] {
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    std::unordered_set<int> offen;
    auto oeffnen = [&] {
      const int fd = testnetz::verbinden(port);
      if (fd < 0) return;
      testnetz::senden(fd, kopf);
      epoll_event e{};
      e.events = EPOLLIN | EPOLLRDHUP;
      e.data.fd = fd;
      epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
      offen.insert(fd);
      ++gesendet;
    };
    for (int i = 0; i < 73; ++i) oeffnen();
    std::vector<epoll_event> bereit(64);
    while (!halt) {
      const int n = epoll_wait(ep, bereit.data(), static_cast<int>(bereit.size()), 50);
      for (int i = 0; i < n; ++i) {
        // Answered or closed by the service: again at once.
        offen.erase(bereit[static_cast<size_t>(i)].data.fd);
        close(bereit[static_cast<size_t>(i)].data.fd);
        oeffnen();
        ++wieder;
      }
    }
    for (int fd : offen) close(fd);
    close(ep);
  });
  while (gesendet.load() < 73) std::this_thread::sleep_for(10ms);
  // Requests after the heads: the service has taken the heads in once these are answered.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(frage("GET", "/v1/info").status, 200);

  // A POST whose body follows its head a moment later.
  auto spaeter = [&](const std::string& koerper) {
    const Uhr::time_point a = Uhr::now();
    const int fd = testnetz::verbinden(port);
    if (fd < 0) return std::make_pair(testnetz::Antwort{}, 0.0);
    const std::string anfrage = testnetz::anfrage("POST", "/v1/run", port, koerper);
    const size_t kopfEnde = anfrage.find("\r\n\r\n") + 4;
    testnetz::senden(fd, anfrage.substr(0, kopfEnde));
    std::this_thread::sleep_for(50ms);
    testnetz::senden(fd, anfrage.substr(kopfEnde));
    testnetz::Antwort antwort = testnetz::zerlegen(testnetz::bisEnde(fd, 40s));
    close(fd);
    return std::make_pair(antwort, sekunden(Uhr::now() - a));
  };
  const std::string bell = json{{"program", "QUBITS 2\nH 0\nCX 0 1\n"}, {"shots", 1024}}.dump();
  const std::string gross =
      json{{"program", "QUBITS 2\nH 0\nCX 0 1\n"}, {"shots", 1024}, {"fuellung", std::string(300'000, 'f')}}.dump();
  for (const std::string* koerper : {&bell, &gross, &bell}) {
    const auto [antwort, dauer] = spaeter(*koerper);
    std::cout << "POST of " << koerper->size() << " bytes beside 73 announced bodies: " << antwort.status << " in "
              << dauer * 1000 << " ms\n";
    EXPECT_EQ(antwort.status, 200) << antwort.roh.substr(0, 300);
    EXPECT_LT(dauer, 3.0);
    if (antwort.status == 200) {
      EXPECT_EQ(antwort.json["counts"].size(), 2u) << antwort.koerper;
    }
  }
  halt = true;
  flut.join();
  std::cout << wieder.load() << " reconnects of the announcing clients\n";
}

// Once the service is idle, what one run of 24 qubits (a state of 256 MiB) from a body of 3.9 KB used goes
// back within 10 s.
TEST_F(DienstSpeicher, MemoryOfALargeRunGoesBackOnceIdle) {
  // A small body: the state is what is large.
  const std::string lauf =
      json{{"program", alleH(24) + "CX 0 1\n"}, {"shots", 1}, {"fuellung", std::string(3700, 'f')}}.dump();
  ASSERT_EQ(frage("POST", "/v1/run", lauf, 300s).status, 200);
  const Uhr::time_point fertig = Uhr::now();
  const size_t spitze = kind.speicher("VmHWM");
  const size_t danach = rssUnter(ruhig + 64 * kMiB, 10s);
  std::cout << "a run of 24 qubits from " << lauf.size() << " bytes: " << (ruhig >> 20) << " MiB idle, peak "
            << (spitze >> 20) << " MiB, " << (danach >> 20) << " MiB " << sekunden(Uhr::now() - fertig)
            << " s later\n";
#ifndef PH_SANITIZED
  EXPECT_LT(danach, ruhig + 64 * kMiB) << "memory of one run kept while idle";
#endif
}

// Once the service is idle, what 4,000 heads of 64 KiB that never ended held goes back within 10 s.
TEST_F(DienstSpeicher, MemoryOfUnfinishedHeadsGoesBackOnceIdle) {
  constexpr int kKoepfe = 4000;
  rlimit grenze{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &grenze), 0);
  if (grenze.rlim_max != RLIM_INFINITY && grenze.rlim_max < kKoepfe + 256) GTEST_SKIP() << "too few descriptors";
  if (grenze.rlim_cur != RLIM_INFINITY && grenze.rlim_cur < kKoepfe + 256) {
    grenze.rlim_cur = std::min<rlim_t>(grenze.rlim_max, 2 * kKoepfe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &grenze), 0);
  }
  const uint16_t port = kind.port();
  const std::string unfertig = "GET /v1/info HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                               "\r\nX-Fuellung: " + std::string(65'000, 'k');
  std::vector<int> koepfe;
  for (int i = 0; i < kKoepfe; ++i) {
    const int fd = testnetz::verbinden(port);
    if (fd < 0) break;
    send(fd, unfertig.data(), unfertig.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    koepfe.push_back(fd);
  }
  // The service has read most of them (or they were cut at their head's time).
  const size_t gewachsen = kind.speicher("VmRSS");
  for (const auto bis = Uhr::now() + 30s; kind.speicher("VmRSS") < ruhig + 150 * kMiB && Uhr::now() < bis;)
    std::this_thread::sleep_for(20ms);
  const size_t voll = std::max(gewachsen, kind.speicher("VmRSS"));
  for (int fd : koepfe) close(fd);
  const Uhr::time_point zu = Uhr::now();
  const size_t zuletzt = rssUnter(ruhig + 64 * kMiB, 10s);
  std::cout << koepfe.size() << " unfinished heads of 64 KiB: " << (voll >> 20) << " MiB while open, "
            << (zuletzt >> 20) << " MiB " << sekunden(Uhr::now() - zu) << " s after they were closed\n";
#ifndef PH_SANITIZED
  EXPECT_LT(zuletzt, ruhig + 64 * kMiB) << "memory of unfinished heads kept while idle";
#endif
  EXPECT_EQ(frage("GET", "/v1/info").status, 200);
}

}  // namespace
