// The local service under load, in one process: the real listener with the application's routes on a free
// port, and a load client of 64 connections on a few threads of its own (epoll), each connection sending
// one request, reading the reply to the service's close and connecting again at once, as the service
// answers one request per connection. Per route: requests per second, errors (a status other than 200, a
// reset or a cut reply), the median and the 99th percentile of the time from connecting to the reply's end,
// and the machine's load average (one minute) at the end.
//   build/release/bench/dienst_last_bench [--benchmark_filter=Info]
// PH_DIENST_SEKUNDEN sets the seconds per route (default 5).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dienste/dienst_netz_testhilfe.h"
#include "dienste/lokaler_dienst.h"

namespace {

using Uhr = std::chrono::steady_clock;

constexpr int kVerbindungen = 64;
constexpr int kFaeden = 4;

struct Ergebnis {
  int64_t fertig = 0;
  int64_t fehler = 0;
  int64_t ohneAntwort = 0;  // of the errors: closed or reset before any reply byte
  std::vector<double> dauern;  // milliseconds
};

struct Verbindung {
  int fd = -1;
  Uhr::time_point anfang;
  size_t gesendet = 0;
  std::string antwort;
};

// One client thread: `anzahl` connections, each asking `anfrage` again and again until `ende`.
Ergebnis last(uint16_t port, const std::string& anfrage, int anzahl, Uhr::time_point ende) {
  Ergebnis e;
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Verbindung> v(static_cast<size_t>(anzahl));
  sockaddr_in ziel{};
  ziel.sin_family = AF_INET;
  ziel.sin_port = htons(port);
  ziel.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto oeffnen = [&](size_t i) {
    Verbindung& c = v[i];
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    c.anfang = Uhr::now();
    c.gesendet = 0;
    c.antwort.clear();
    connect(c.fd, reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel);
    // On loopback the connection is usually up at once: the request goes out without waiting.
    const ssize_t s = send(c.fd, anfrage.data(), anfrage.size(), MSG_NOSIGNAL);
    if (s > 0) c.gesendet = static_cast<size_t>(s);
    epoll_event ev{};
    ev.events = c.gesendet == anfrage.size() ? EPOLLIN : EPOLLOUT | EPOLLIN;
    ev.data.u64 = i;
    epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
  };
  auto beenden = [&](size_t i, bool gut) {
    Verbindung& c = v[i];
    const auto jetzt = Uhr::now();
    bool ok = gut && c.antwort.rfind("HTTP/1.1 200 ", 0) == 0;
    if (ok) {
      const size_t kopf = c.antwort.find("\r\n\r\n");
      const size_t laenge = c.antwort.find("Content-Length: ");
      ok = kopf != std::string::npos && laenge != std::string::npos &&
           c.antwort.size() - kopf - 4 == std::stoul(c.antwort.substr(laenge + 16));
    }
    if (ok) {
      ++e.fertig;
      e.dauern.push_back(std::chrono::duration<double, std::milli>(jetzt - c.anfang).count());
    } else {
      ++e.fehler;
      if (c.antwort.empty()) ++e.ohneAntwort;
    }
    close(c.fd);
    c.fd = -1;
    if (jetzt < ende) oeffnen(i);
  };
  for (size_t i = 0; i < v.size(); ++i) oeffnen(i);
  std::vector<epoll_event> bereit(static_cast<size_t>(anzahl));
  char puffer[65536];
  int offen = anzahl;
  while (offen > 0) {
    const int n = epoll_wait(ep, bereit.data(), anzahl, 100);
    if (n <= 0 && Uhr::now() > ende + std::chrono::seconds(10)) break;
    for (int k = 0; k < n; ++k) {
      const size_t i = bereit[static_cast<size_t>(k)].data.u64;
      Verbindung& c = v[i];
      if (c.fd < 0) continue;
      const uint32_t was = bereit[static_cast<size_t>(k)].events;
      if (c.gesendet < anfrage.size() && (was & EPOLLOUT)) {
        const ssize_t s = send(c.fd, anfrage.data() + c.gesendet, anfrage.size() - c.gesendet, MSG_NOSIGNAL);
        if (s < 0 && errno != EAGAIN) {
          beenden(i, false);
          if (c.fd < 0) --offen;
          continue;
        }
        if (s > 0) c.gesendet += static_cast<size_t>(s);
        if (c.gesendet == anfrage.size()) {
          epoll_event ev{};
          ev.events = EPOLLIN;
          ev.data.u64 = i;
          epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
        }
      }
      if (was & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        for (;;) {
          const ssize_t r = recv(c.fd, puffer, sizeof puffer, 0);
          if (r > 0) {
            c.antwort.append(puffer, static_cast<size_t>(r));
            continue;
          }
          if (r == 0) beenden(i, true);
          else if (errno != EAGAIN && errno != EWOULDBLOCK) beenden(i, false);
          break;
        }
        if (c.fd < 0) --offen;
      }
    }
  }
  for (auto& c : v) {
    if (c.fd >= 0) close(c.fd);
  }
  close(ep);
  return e;
}

double lastNachMinute() {
  std::ifstream f("/proc/loadavg");
  double eins = 0;
  f >> eins;
  return eins;
}

// The service of this process, started once.
LokalerDienst& dienst() {
  static LokalerDienst* d = [] {
    LokalerDienst::Optionen o;
    o.ersterPort = testnetz::freierBlock(10);
    o.melden = [](std::function<void()> f) { f(); };
    auto* neu = new LokalerDienst(o);
    std::promise<std::optional<std::string>> gestartet;
    neu->starten([&](std::optional<std::string> f) { gestartet.set_value(f); });
    if (gestartet.get_future().get()) std::abort();
    return neu;
  }();
  return *d;
}

void Last(benchmark::State& state, const std::string& methode, const std::string& pfad, const std::string& koerper) {
  LokalerDienst& d = dienst();
  const uint16_t port = d.port();
  const std::string anfrage = testnetz::anfrage(methode, pfad, port, koerper);
  // Warm: the first answers start the library and fill what the routes keep.
  for (int i = 0; i < 3; ++i) {
    if (testnetz::fragen(port, anfrage).status != 200) state.SkipWithError("the route does not answer 200");
  }
  const char* s = std::getenv("PH_DIENST_SEKUNDEN");
  const double sekunden = s ? std::atof(s) : 5.0;
  for (auto _ : state) {
    const auto anfang = Uhr::now();
    const auto ende = anfang + std::chrono::duration_cast<Uhr::duration>(std::chrono::duration<double>(sekunden));
    std::vector<std::future<Ergebnis>> faeden;
    for (int t = 0; t < kFaeden; ++t) {
      faeden.push_back(std::async(std::launch::async, last, port, anfrage, kVerbindungen / kFaeden, ende));
    }
    Ergebnis alle;
    for (auto& f : faeden) {
      Ergebnis e = f.get();
      alle.fertig += e.fertig;
      alle.fehler += e.fehler;
      alle.ohneAntwort += e.ohneAntwort;
      alle.dauern.insert(alle.dauern.end(), e.dauern.begin(), e.dauern.end());
    }
    const double dauer = std::chrono::duration<double>(Uhr::now() - anfang).count();
    std::sort(alle.dauern.begin(), alle.dauern.end());
    auto quantil = [&](double q) {
      return alle.dauern.empty() ? 0.0 : alle.dauern[static_cast<size_t>(q * static_cast<double>(alle.dauern.size() - 1))];
    };
    state.counters["anfragen_pro_s"] = static_cast<double>(alle.fertig) / dauer;
    state.counters["fehler"] = static_cast<double>(alle.fehler);
    state.counters["ohne_antwort"] = static_cast<double>(alle.ohneAntwort);
    state.counters["p50_ms"] = quantil(0.5);
    state.counters["p99_ms"] = quantil(0.99);
    state.counters["last1"] = lastNachMinute();
    state.SetIterationTime(dauer);
  }
}

const std::string kBell =
    "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> c;\n";

void Info(benchmark::State& state) { Last(state, "GET", "/v1/info", ""); }
void Status(benchmark::State& state) { Last(state, "GET", "/api/status", ""); }
void RunBell(benchmark::State& state) {
  Last(state, "POST", "/v1/run", nlohmann::json{{"program", kBell}, {"shots", 1024}}.dump());
}

BENCHMARK(Info)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(Status)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(RunBell)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
