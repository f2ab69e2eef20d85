// How soon a person sees the application: the program Phasenhof started on a virtual X server of its own,
// as a returning user (notice confirmed, nothing else stored), watched from outside through the X server:
// when its main window is mapped, when the window first shows anything but one colour, and when the start
// page's text stands in the web view. The iteration time is the first paint.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

pid_t starte(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung) {
  std::vector<char*> argv, envp;
  for (const std::string& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : umgebung) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

void beende(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Reads one line a child writes into a pipe (Xvfb's display number, the bus address).
std::optional<std::string> zeileVon(const std::vector<std::string>& argumente, pid_t& pid, int fdNummer) {
  int rohr[2];
  // Both ends close on exec; the child's copy made by dup2 stays open.
  if (pipe2(rohr, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], fdNummer);
  std::vector<char*> argv;
  for (const std::string& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int fehler = posix_spawnp(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  close(rohr[1]);
  if (fehler != 0) return std::nullopt;
  std::string zeile;
  char c;
  while (read(rohr[0], &c, 1) == 1 && c != '\n') zeile += c;
  close(rohr[0]);
  return zeile.empty() ? std::nullopt : std::optional(zeile);
}

// A top-level window named `name` that the X server shows, if any.
Window findeFenster(Display* d, const std::string& name) {
  Window wurzel = DefaultRootWindow(d), eltern, *kinder = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, wurzel, &wurzel, &eltern, &kinder, &n)) return 0;
  Window gefunden = 0;
  for (unsigned int i = 0; i < n && !gefunden; ++i) {
    char* titel = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, kinder[i], &titel) && titel) {
      if (name == titel && XGetWindowAttributes(d, kinder[i], &a) && a.map_state == IsViewable) gefunden = kinder[i];
      XFree(titel);
    }
  }
  if (kinder) XFree(kinder);
  return gefunden;
}

struct Bild {
  int farben = 0;          // distinct colours among the samples (up to 3)
  double andersAnteil = 0;  // share of samples in the lower part unlike its most common colour
};

// Samples the window's pixels on a grid: whether it shows more than one colour, and how much of the area
// below the menu bar differs from its background (text and pictures of the page).
std::optional<Bild> schaue(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.width < 50 || a.height < 100) return std::nullopt;
  XImage* bild = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!bild) return std::nullopt;
  std::vector<unsigned long> gesehen;
  std::vector<unsigned long> unten;
  for (int y = 2; y < a.height; y += 4)
    for (int x = 2; x < a.width; x += 4) {
      const unsigned long p = XGetPixel(bild, x, y);
      if (gesehen.size() < 3 && std::find(gesehen.begin(), gesehen.end(), p) == gesehen.end()) gesehen.push_back(p);
      if (y > 60) unten.push_back(p);
    }
  XDestroyImage(bild);
  Bild b;
  b.farben = static_cast<int>(gesehen.size());
  if (!unten.empty()) {
    std::sort(unten.begin(), unten.end());
    size_t haeufigste = 0;
    for (size_t i = 0, j; i < unten.size(); i = j) {
      for (j = i; j < unten.size() && unten[j] == unten[i]; ++j) {
      }
      haeufigste = std::max(haeufigste, j - i);
    }
    b.andersAnteil = 1.0 - double(haeufigste) / double(unten.size());
  }
  return b;
}

struct Bildschirm {
  pid_t xvfb = -1, bus = -1;
  std::string anzeige, busAdresse;
  Display* d = nullptr;

  bool starten() {
    auto nummer = zeileVon({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, xvfb, 3);
    auto adresse = zeileVon({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, bus, 3);
    if (!nummer || !adresse) return false;
    anzeige = ":" + *nummer;
    busAdresse = *adresse;
    d = XOpenDisplay(anzeige.c_str());
    return d != nullptr;
  }
  ~Bildschirm() {
    if (d) XCloseDisplay(d);
    beende(bus);
    beende(xvfb);
  }
};

void BM_ErstesBild(benchmark::State& state) {
  static Bildschirm schirm;
  static const bool bereit = schirm.starten();
  if (!bereit) {
    state.SkipWithError("Xvfb or dbus-daemon could not be started");
    return;
  }
  // PH_START_PROGRAMM names another build of the program to compare with.
  const char* anderes = std::getenv("PH_START_PROGRAMM");
  const fs::path programm = anderes ? fs::path(anderes) : fs::path(PH_BUILD_ROOT) / "bin" / "Phasenhof";
  double zuSehen = 0, gemalt = 0, seite = 0;
  for (auto _ : state) {
    const fs::path ort = fs::temp_directory_path() / ("phasenhof-start." + std::to_string(getpid()));
    fs::remove_all(ort);
    for (const char* o : {"config/phasenhof", "data", "cache", "state", "run"}) fs::create_directories(ort / o);
    fs::permissions(ort / "run", fs::perms::owner_all);
    std::ofstream(ort / "config" / "phasenhof" / "vorgaben.ini") << "[Phasenhof]\ndatenschutzHinweisBestaetigt=1\n";
    std::vector<std::string> umgebung = {
        "DISPLAY=" + schirm.anzeige, "DBUS_SESSION_BUS_ADDRESS=" + schirm.busAdresse, "HOME=" + ort.string(),
        "XDG_CONFIG_HOME=" + (ort / "config").string(), "XDG_DATA_HOME=" + (ort / "data").string(),
        "XDG_CACHE_HOME=" + (ort / "cache").string(), "XDG_STATE_HOME=" + (ort / "state").string(),
        "XDG_RUNTIME_DIR=" + (ort / "run").string(), "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""),
        "GSK_RENDERER=cairo", "NO_AT_BRIDGE=1"};

    const auto anfang = Uhr::now();
    const pid_t app = starte({programm.string()}, umgebung);
    if (app < 0) {
      state.SkipWithError("Phasenhof could not be started");
      break;
    }
    auto sekunden = [&] { return std::chrono::duration<double>(Uhr::now() - anfang).count(); };
    std::optional<double> t1, t2, t3;
    Window w = 0;
    while (sekunden() < 60 && !t3) {
      if (!w && (w = findeFenster(schirm.d, "Phasenhof"))) t1 = sekunden();
      if (w) {
        if (auto b = schaue(schirm.d, w)) {
          if (!t2 && b->farben >= 2) t2 = sekunden();
          if (b->andersAnteil > 0.01) t3 = sekunden();
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    beende(app);
    fs::remove_all(ort);
    if (!t1 || !t2 || !t3) {
      state.SkipWithError("the window did not show its start page within 60 s");
      break;
    }
    state.SetIterationTime(*t2);
    zuSehen += *t1;
    gemalt += *t2;
    seite += *t3;
  }
  const double n = std::max<double>(1, double(state.iterations()));
  state.counters["zu_sehen_s"] = zuSehen / n;
  state.counters["gemalt_s"] = gemalt / n;
  state.counters["startseite_s"] = seite / n;
}
BENCHMARK(BM_ErstesBild)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
