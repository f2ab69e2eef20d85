// Test helpers for the local service: a raw client over a real TCP socket on 127.0.0.1 (also one that reads
// while it sends), its reply cut into status, head and JSON body, a listener that holds a port, a block of
// ports of a test's own, and whether other programs hold all of the application's ports.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "dienste/lokaler_dienst.h"

namespace testnetz {

// A listening socket on 127.0.0.1:port (with SO_REUSEADDR, as the service sets it); -1 when not possible.
inline int halten(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int ja = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Where a test's own ports come from: 20000 and up, below the ports the kernel hands out for outgoing
// connections (ip_local_port_range), so that none of the many loopback connections of the tests beside it
// takes one of them; above that range when there is too little room below.
inline std::pair<uint16_t, uint16_t> eigenePortsBereich(int anzahl) {
  int unten = 32768, oben = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> unten >> oben;
  if (unten - anzahl >= 22000) return {20000, static_cast<uint16_t>(unten - anzahl)};
  if (oben + 2000 <= 65535 - anzahl) return {static_cast<uint16_t>(oben + 1), static_cast<uint16_t>(65535 - anzahl)};
  return {20000, 40000};
}

// `anzahl` consecutive ports, found free and held from then on by listening sockets of this process, each
// until it is handed back (`freigeben`) or the object goes: a port a test means to be busy never becomes
// free in between. `erster()` reads 0 when no such block was found.
class GehaltenerBlock {
 public:
  explicit GehaltenerBlock(int anzahl) {
    std::mt19937 zufall(std::random_device{}());
    const auto [von, bis] = eigenePortsBereich(anzahl);
    for (int versuch = 0; versuch < 200; ++versuch) {
      const uint16_t erster = static_cast<uint16_t>(von + zufall() % (bis - von));
      for (int i = 0; i < anzahl; ++i) {
        const int fd = halten(static_cast<uint16_t>(erster + i));
        if (fd < 0) break;
        fds_.push_back(fd);
      }
      if (static_cast<int>(fds_.size()) == anzahl) {
        erster_ = erster;
        return;
      }
      for (int fd : fds_) close(fd);
      fds_.clear();
    }
  }
  ~GehaltenerBlock() {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  GehaltenerBlock(const GehaltenerBlock&) = delete;
  GehaltenerBlock& operator=(const GehaltenerBlock&) = delete;

  uint16_t erster() const { return erster_; }
  // Hands back the port `erster() + i`: free from now on.
  void freigeben(int i) {
    if (i < 0 || i >= static_cast<int>(fds_.size()) || fds_[static_cast<size_t>(i)] < 0) return;
    close(fds_[static_cast<size_t>(i)]);
    fds_[static_cast<size_t>(i)] = -1;
  }

 private:
  std::vector<int> fds_;
  uint16_t erster_ = 0;
};

// The first of `anzahl` consecutive ports that are all free now (see GehaltenerBlock), for a test service
// that binds them at once.
inline uint16_t freierBlock(int anzahl) { return GehaltenerBlock(anzahl).erster(); }

// The ports the application's service tries, 7746 … 7755, as its message names them.
inline std::string dienstPortsText() {
  const LokalerDienst::Optionen vorgabe;
  return std::to_string(vorgabe.ersterPort) + " … " + std::to_string(vorgabe.ersterPort + vorgabe.ports - 1);
}

// True when not one of the application's ports can be bound now. The tests of those ports hold the ctest
// lock "dienst_ports"; when that is held, only other programs can hold them all.
inline bool dienstPortsBelegt() {
  const LokalerDienst::Optionen vorgabe;
  for (int i = 0; i < vorgabe.ports; ++i) {
    const int fd = halten(static_cast<uint16_t>(vorgabe.ersterPort + i));
    if (fd >= 0) {
      close(fd);
      return false;
    }
  }
  return true;
}

// A connection to the service on `port`, or -1; a non-zero `empfangsPuffer` sets the receive buffer's size
// before connecting (so that a client that reads nothing soon stops the service's writes).
inline int verbinden(uint16_t port, int empfangsPuffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (empfangsPuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &empfangsPuffer, sizeof empfangsPuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool senden(int fd, const std::string& daten) {
  size_t weg = 0;
  while (weg < daten.size()) {
    const ssize_t n = send(fd, daten.data() + weg, daten.size() - weg, MSG_NOSIGNAL);
    if (n <= 0) return false;
    weg += static_cast<size_t>(n);
  }
  return true;
}

// Everything up to the peer's end of sending (or a reset); nothing more after `frist`.
inline std::string bisEnde(int fd, std::chrono::milliseconds frist = std::chrono::seconds(60)) {
  std::string daten;
  char puffer[65536];
  const auto ende = std::chrono::steady_clock::now() + frist;
  for (;;) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(rest.count())) <= 0) break;
    const ssize_t n = recv(fd, puffer, sizeof puffer, 0);
    if (n <= 0) break;
    daten.append(puffer, static_cast<size_t>(n));
  }
  return daten;
}

// True when something (bytes or the end) can be read within `frist`.
inline bool lesbar(int fd, std::chrono::milliseconds frist) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(frist.count())) > 0;
}

struct Antwort {
  std::string roh;          // the whole reply as received; empty when the connection closed without one
  int status = 0;
  std::string kopf;         // status line and headers
  std::string koerper;
  nlohmann::json json;      // the body parsed (discarded when not JSON)
};

inline Antwort zerlegen(std::string roh) {
  Antwort a;
  a.roh = std::move(roh);
  const size_t ende = a.roh.find("\r\n\r\n");
  if (ende == std::string::npos) return a;
  a.kopf = a.roh.substr(0, ende);
  a.koerper = a.roh.substr(ende + 4);
  if (a.kopf.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(a.kopf.c_str() + 9);
  a.json = nlohmann::json::parse(a.koerper, nullptr, false);
  return a;
}

// One whole exchange: connect, send the bytes, read to the end (at most `frist`).
inline Antwort fragen(uint16_t port, const std::string& anfrage,
                      std::chrono::milliseconds frist = std::chrono::seconds(60)) {
  const int fd = verbinden(port);
  if (fd < 0) return {};
  senden(fd, anfrage);
  Antwort a = zerlegen(bisEnde(fd, frist));
  close(fd);
  return a;
}

// Sends `daten` while reading what comes back, as a client that cannot wait to send everything before it
// reads: sending stops once the reply begins (or the connection fails), and the reply is read to its end (at
// most `frist`). The reply, and how many bytes were sent.
struct Geflutet {
  Antwort antwort;
  size_t gesendet = 0;
};
inline Geflutet fluten(uint16_t port, const std::string& daten,
                       std::chrono::milliseconds frist = std::chrono::seconds(60)) {
  Geflutet g;
  const int fd = verbinden(port);
  if (fd < 0) return g;
  const auto ende = std::chrono::steady_clock::now() + frist;
  std::string roh;
  char puffer[65536];
  bool offen = true;
  while (offen && g.gesendet < daten.size() && roh.empty()) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) break;
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(rest.count())) <= 0) break;
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = recv(fd, puffer, sizeof puffer, MSG_DONTWAIT);
      if (n > 0) roh.append(puffer, static_cast<size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) offen = false;
    } else if (p.revents & POLLOUT) {
      const ssize_t n = send(fd, daten.data() + g.gesendet, std::min<size_t>(daten.size() - g.gesendet, 1 << 20),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) g.gesendet += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) offen = false;
    }
  }
  if (offen) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() > 0) roh += bisEnde(fd, rest);
  }
  close(fd);
  g.antwort = zerlegen(std::move(roh));
  return g;
}

// A well-formed request with Host 127.0.0.1:port.
inline std::string anfrage(const std::string& methode, const std::string& pfad, uint16_t port,
                           const std::string& koerper = "", const std::string& mehrKopf = "") {
  std::string text = methode + " " + pfad + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + mehrKopf;
  if (!koerper.empty() || methode == "POST") text += "Content-Length: " + std::to_string(koerper.size()) + "\r\n";
  return text + "\r\n" + koerper;
}

}  // namespace testnetz
