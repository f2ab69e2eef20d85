// Test helper: places where a write fails although the test runs as root, who may write anywhere. A child
// process that gives up root for the user "nobody" (a folder of mode 555 then refuses it; the test waits for
// its answer a bounded time, so a child that hangs fails the test rather than stop it), a small tmpfs of its
// own (full after a few hundred kilobytes, or mounted read-only) where mounting is allowed, and a mount
// namespace of a process's own, so that its mounts never outlive it. Tests only; each says which it used.
#pragma once

#include <sys/mount.h>
#include <sys/wait.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace plattform::testhilfe {

inline constexpr uid_t kNiemand = 65534;

// Runs `tun` in a child process once `vorbereiten` (in the child) answered true, and answers what `tun`
// answered; "kein Kind" when the child could not start, be prepared or write its answer, and "nach N s nicht
// fertig" when it had not answered within `frist` (it is killed then).
inline std::optional<std::string> imKind(const std::function<bool()>& vorbereiten,
                                         const std::function<std::optional<std::string>()>& tun,
                                         std::chrono::milliseconds frist) {
  int rohr[2];
  if (::pipe(rohr) != 0) return "kein Kind";
  const pid_t kind = ::fork();
  if (kind == 0) {
    ::close(rohr[0]);
    if (!vorbereiten()) ::_exit(3);
    const std::optional<std::string> antwort = tun();
    const std::string text = antwort ? "1" + *antwort : "0";
    const bool ok = ::write(rohr[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(ok ? 0 : 4);
  }
  ::close(rohr[1]);
  std::string gelesen;
  char puffer[4096];
  const auto ende = std::chrono::steady_clock::now() + frist;
  bool abgelaufen = false;
  for (;;) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) {
      abgelaufen = true;
      break;
    }
    pollfd bereit{rohr[0], POLLIN, 0};
    if (::poll(&bereit, 1, static_cast<int>(std::min<long long>(rest.count(), 60000))) <= 0) continue;
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
    if (n > 0) gelesen.append(puffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(rohr[0]);
  if (abgelaufen && kind > 0) ::kill(kind, SIGKILL);
  int status = 0;
  const bool geendet = kind > 0 && ::waitpid(kind, &status, 0) == kind;
  if (abgelaufen)
    return "nach " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(frist).count()) + " s nicht fertig";
  if (!geendet || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || gelesen.empty()) return "kein Kind";
  if (gelesen[0] == '0') return std::nullopt;
  return gelesen.substr(1);
}

// Runs `tun` in a child process, as "nobody" when this process is root (else as this user), and answers
// as imKind.
inline std::optional<std::string> alsAndererNutzer(const std::function<std::optional<std::string>()>& tun,
                                                   std::chrono::milliseconds frist = std::chrono::minutes(2)) {
  const auto niemand = [] {
    return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(kNiemand, kNiemand, kNiemand) == 0 &&
                                ::setresuid(kNiemand, kNiemand, kNiemand) == 0);
  };
  return imKind(niemand, tun, frist);
}

// Gives this process a mount namespace of its own with private mounts: what it mounts from now on is seen
// by it alone and goes with it, however it ends. Only while one thread runs (a process with more cannot
// leave its namespace). False where that is refused (not root, or a system that does not let it).
inline bool eigenerNamensraum() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `tun` in a child process with a mount namespace of its own (eigenerNamensraum), and answers as
// imKind; "kein Namensraum" when the namespace could not be made.
inline std::optional<std::string> imEigenenNamensraum(const std::function<std::optional<std::string>()>& tun,
                                                      std::chrono::milliseconds frist = std::chrono::minutes(2)) {
  const auto inEigenem = [&]() -> std::optional<std::string> {
    if (!eigenerNamensraum()) return "kein Namensraum";
    return tun();
  };
  return imKind([] { return true; }, inEigenem, frist);
}

// A tmpfs of `groesse` (as "300k") mounted on the existing folder `ort` while the object lives; `bereit`
// says whether the mount worked (root, and a system that lets it mount).
class KleinesDateisystem {
 public:
  KleinesDateisystem(std::filesystem::path ort, const std::string& groesse) : ort_(std::move(ort)) {
    bereit_ = ::mount("tmpfs", ort_.c_str(), "tmpfs", 0, ("size=" + groesse + ",mode=0755").c_str()) == 0;
  }
  ~KleinesDateisystem() {
    if (bereit_) ::umount2(ort_.c_str(), MNT_DETACH);
  }
  KleinesDateisystem(const KleinesDateisystem&) = delete;
  KleinesDateisystem& operator=(const KleinesDateisystem&) = delete;

  bool bereit() const { return bereit_; }
  // From now on read-only; answers whether that worked.
  bool nurLesbar() {
    return bereit_ && ::mount("tmpfs", ort_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path ort_;
  bool bereit_ = false;
};

}  // namespace plattform::testhilfe
