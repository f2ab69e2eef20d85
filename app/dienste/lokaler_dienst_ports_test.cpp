// The service on the application's own ports 7746 … 7755, which the other tests of those ports use too: its
// program holds the ctest lock "dienst_ports" with them (app/CMakeLists.txt).
#include "dienste/lokaler_dienst.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dienste/dienst_netz_testhilfe.h"

namespace {

// All ten busy, whoever holds them (this test every one it can, other programs the rest): the start says so
// at once, on the calling thread, and the service stays off. Only another program that lets go of its port
// in between can make the service start; then the test cannot tell, and says why it skips.
TEST(DienstPorts, AllTenBusy) {
  const LokalerDienst::Optionen vorgabe;
  std::vector<int> gehalten;
  std::vector<uint16_t> fremd;
  for (int i = 0; i < vorgabe.ports; ++i) {
    const uint16_t p = static_cast<uint16_t>(vorgabe.ersterPort + i);
    const int fd = testnetz::halten(p);
    if (fd >= 0) {
      gehalten.push_back(fd);
    } else {
      fremd.push_back(p);
    }
  }
  struct Schliessen {
    const std::vector<int>& fds;
    ~Schliessen() {
      for (int fd : fds) close(fd);
    }
  } schliessen{gehalten};

  std::atomic<bool> ueberHauptschleife{false};
  LokalerDienst::Optionen o;
  o.melden = [&ueberHauptschleife](std::function<void()>) { ueberHauptschleife = true; };
  LokalerDienst dienst(o);
  std::optional<std::optional<std::string>> gemeldet;
  dienst.starten([&](std::optional<std::string> f) { gemeldet = f; });
  if (dienst.laeuft() && std::find(fremd.begin(), fremd.end(), dienst.port()) != fremd.end()) {
    GTEST_SKIP() << "another program let go of port " << dienst.port() << " while this test held the others";
  }
  ASSERT_TRUE(gemeldet.has_value()) << (ueberHauptschleife ? "reported through the main loop" : "not reported");
  EXPECT_EQ(*gemeldet, "Kein freier Port zwischen 7746 und 7755.");
  EXPECT_FALSE(dienst.laeuft());
  EXPECT_EQ(dienst.port(), 0);
}

}  // namespace
