// The reactor's limits on memory and on the time of a reply, through a real listener on 127.0.0.1 with
// routes of the test's own: bodies beyond the memory budget wait unread, beyond the waiting places the
// client hears that the service is busy, and a reply that a client reads too slowly is cut by a deadline
// that follows its size.
#include "dienste/dienst_reaktor.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <iostream>
#include <mutex>

#include <gtest/gtest.h>

#include "dienste/dienst_netz_testhilfe.h"
#include "dienste/lokaler_dienst.h"

using nlohmann::json;
using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

namespace {

// A service on free ports whose "/warte" waits for `weiter`, "/laenge" answers the body's length and
// "/gross" answers a reply of 8 MiB.
class ReaktorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    {
      std::lock_guard<std::mutex> halt(lock);
      weiter = true;
    }
    signal.notify_all();
    dienst.reset();
  }

  void starten(LokalerDienst::Optionen o) {
    o.ersterPort = testnetz::freierBlock(10);
    ASSERT_NE(o.ersterPort, 0);
    o.melden = [](std::function<void()> f) { f(); };
    o.wege = [this](const std::string&, const std::string& p, const std::string& k) -> Lieferung {
      ++aufrufe;
      if (p == "/warte") {
        std::unique_lock<std::mutex> halt(lock);
        signal.wait(halt, [this] { return weiter; });
      }
      if (p == "/gross") return Lieferung::json(200, {{"text", std::string(kGross, 'g')}});
      return Lieferung::json(200, {{"laenge", k.size()}});
    };
    dienst = std::make_unique<LokalerDienst>(o);
    std::promise<std::optional<std::string>> ergebnis;
    dienst->starten([&](std::optional<std::string> f) { ergebnis.set_value(std::move(f)); });
    ASSERT_EQ(ergebnis.get_future().get(), std::nullopt);
    port = dienst->port();
  }

  static LokalerDienst::Optionen lang() {
    LokalerDienst::Optionen o;
    o.frist = std::chrono::minutes(10);
    o.kopfFrist = std::chrono::minutes(10);
    o.koerperFrist = std::chrono::minutes(10);
    return o;
  }

  void loslassen() {
    {
      std::lock_guard<std::mutex> halt(lock);
      weiter = true;
    }
    signal.notify_all();
  }

  static constexpr size_t kGross = 8u << 20;
  std::unique_ptr<LokalerDienst> dienst;
  uint16_t port = 0;
  std::atomic<int> aufrufe{0};
  std::mutex lock;
  std::condition_variable signal;
  bool weiter = false;
};

// A budget of 4 MiB and two waiting places: while one request of 3 MiB is answered, the next bodies wait
// unread (their route is not called), two of them in the waiting places; the third hears at once that the
// service is busy. Once the first is answered, the waiting bodies are read and answered in full.
TEST_F(ReaktorTest, BodiesBeyondTheBudgetWaitUnreadAndBeyondTheirPlacesAreRefused) {
  LokalerDienst::Optionen o = lang();
  o.speicher = 4u << 20;
  o.hoechstensVerbindungen = 2;
  o.faeden = 1;
  ASSERT_NO_FATAL_FAILURE(starten(o));
  constexpr size_t kKoerper = 3u << 20;
  const std::string koerper(kKoerper, 'k');
  auto erste = std::async(std::launch::async, [&] {
    return testnetz::fragen(port, testnetz::anfrage("POST", "/warte", port, koerper));
  });
  for (const auto bis = Uhr::now() + 60s; aufrufe.load() == 0 && Uhr::now() < bis;) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(aufrufe.load(), 1);

  std::vector<std::future<testnetz::Antwort>> weitere;
  for (int i = 0; i < 3; ++i) {
    weitere.push_back(std::async(std::launch::async, [&] {
      return testnetz::fragen(port, testnetz::anfrage("POST", "/laenge", port, koerper));
    }));
  }
  // One of the three is refused without waiting for the first.
  int besetzt = -1;
  for (const auto bis = Uhr::now() + 60s; besetzt < 0 && Uhr::now() < bis;) {
    for (int i = 0; i < 3; ++i) {
      if (weitere[static_cast<size_t>(i)].wait_for(1ms) == std::future_status::ready) besetzt = i;
    }
  }
  ASSERT_GE(besetzt, 0) << "no request heard that the service is busy";
  const testnetz::Antwort abgewiesen = weitere[static_cast<size_t>(besetzt)].get();
  EXPECT_EQ(abgewiesen.status, 503);
  EXPECT_EQ(abgewiesen.kopf.substr(0, abgewiesen.kopf.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(abgewiesen.json,
            (json{{"error", "Der Dienst ist ausgelastet: zu viele große Anfragen auf einmal. Bitte später erneut senden."}}));
  EXPECT_EQ(aufrufe.load(), 1) << "a body beyond the budget reached its route";

  loslassen();
  EXPECT_EQ(erste.get().json, (json{{"laenge", kKoerper}}));
  for (int i = 0; i < 3; ++i) {
    if (i == besetzt) continue;
    EXPECT_EQ(weitere[static_cast<size_t>(i)].get().json, (json{{"laenge", kKoerper}}));
  }
  EXPECT_EQ(aufrufe.load(), 3);
}

// A client that reads a reply of 8 MiB by 4 KiB every 100 ms keeps making progress, but the reply's time
// (here 1 s and 1 s per MiB) is not stretched by it: the connection closes long before the reply is out.
// A client that reads at once gets the whole reply.
TEST_F(ReaktorTest, ReplyDeadlineFollowsItsSizeNotItsProgress) {
  LokalerDienst::Optionen o = lang();
  o.koerperFrist = 1s;
  ASSERT_NO_FATAL_FAILURE(starten(o));
  const testnetz::Antwort ganz = testnetz::fragen(port, testnetz::anfrage("GET", "/gross", port));
  ASSERT_EQ(ganz.status, 200);
  const size_t laenge = ganz.roh.size();

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int klein = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &klein, sizeof klein);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_TRUE(testnetz::senden(fd, testnetz::anfrage("GET", "/gross", port)));
  const Uhr::time_point anfang = Uhr::now();
  size_t gelesen = 0;
  bool zu = false;
  char puffer[4096];
  while (!zu && Uhr::now() < anfang + 60s) {
    std::this_thread::sleep_for(100ms);
    const ssize_t n = recv(fd, puffer, sizeof puffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) zu = true;
    else if (n > 0) gelesen += static_cast<size_t>(n);
  }
  const double sekunden = std::chrono::duration<double>(Uhr::now() - anfang).count();
  close(fd);
  std::cout << "slow reader: " << gelesen << " of " << laenge << " bytes, closed after " << sekunden << " s\n";
  EXPECT_TRUE(zu) << "still open after 60 s";
  EXPECT_LT(gelesen, laenge);
  EXPECT_GE(sekunden, 1.0);
}

}  // namespace
