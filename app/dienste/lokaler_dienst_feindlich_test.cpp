// The application's service as `profi-probe dienst` serves it, in a child process on 127.0.0.1, under
// hostile clients: slow bodies beside a normal request, the job routes beside a flood of library runs, and
// the child's own memory (VmRSS and VmHWM of /proc/<pid>/status) under large refused bodies. The service
// keeps its real limits here; each scenario is bounded in requests and time.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dienste/dienst_netz_testhilfe.h"

using nlohmann::json;
using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

namespace {

double sekunden(Uhr::duration d) { return std::chrono::duration<double>(d).count(); }

// `profi-probe dienst` with folders of its own; ended (and reaped) with the object.
class Kind {
 public:
  Kind() {
    char muster[] = "/tmp/dienst-feindlich-XXXXXX";
    if (mkdtemp(muster) == nullptr) return;
    ordner_ = muster;
    std::vector<std::string> umgebung;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string eintrag = *e;
      if (eintrag.rfind("XDG_", 0) != 0) umgebung.push_back(eintrag);
    }
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      umgebung.push_back(std::string(name) + "=" + ordner_);
    }
    std::vector<char*> envp;
    for (std::string& e : umgebung) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string programm = PH_PROBE;
    std::string befehl = "dienst";
    char* argv[] = {programm.data(), befehl.data(), nullptr};

    int rohr[2];
    if (pipe2(rohr, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(rohr[1], STDOUT_FILENO);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    close(rohr[1]);
    // The first line is the port.
    std::string zeile;
    char c;
    while (read(rohr[0], &c, 1) == 1 && c != '\n') zeile.push_back(c);
    close(rohr[0]);
    port_ = static_cast<uint16_t>(std::atoi(zeile.c_str()));
  }
  ~Kind() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!ordner_.empty()) std::system(("rm -rf " + ordner_).c_str());
  }
  Kind(const Kind&) = delete;
  Kind& operator=(const Kind&) = delete;

  uint16_t port() const { return port_; }

  // A value of the child's /proc status in bytes ("VmRSS", "VmHWM").
  size_t speicher(const std::string& name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string zeile;
    while (std::getline(status, zeile)) {
      if (zeile.rfind(name + ":", 0) == 0) return std::stoull(zeile.substr(name.size() + 1)) * 1024;
    }
    return 0;
  }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string ordner_;
};

class DienstFeindlich : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(kind.port(), 0) << "profi-probe dienst gave no port";
    // The first description starts the library.
    ASSERT_EQ(frage("GET", "/v1/info").status, 200);
  }

  testnetz::Antwort frage(const std::string& methode, const std::string& pfad, const std::string& koerper = "",
                          std::chrono::milliseconds frist = 120s) {
    return testnetz::fragen(kind.port(), testnetz::anfrage(methode, pfad, kind.port(), koerper), frist);
  }

  Kind kind;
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

}  // namespace
