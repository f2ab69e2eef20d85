#include "plattform/hauptschleife.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace plattform {
namespace {

TEST(Hauptschleife, ItemsFromOtherThreadsRunOnTheLoopsThreadInOrder) {
  GMainLoop* schleife = g_main_loop_new(nullptr, FALSE);
  const std::thread::id hauptfaden = std::this_thread::get_id();
  std::vector<int> reihenfolge;  // touched only on the main thread
  bool alleAufHauptfaden = true;
  std::thread sender([&] {
    for (int i = 0; i < 50; ++i)
      aufHauptschleife([&, i] {
        alleAufHauptfaden = alleAufHauptfaden && std::this_thread::get_id() == hauptfaden;
        reihenfolge.push_back(i);
      });
    aufHauptschleife([&] { g_main_loop_quit(schleife); });
  });
  g_main_loop_run(schleife);
  sender.join();
  g_main_loop_unref(schleife);
  EXPECT_TRUE(alleAufHauptfaden);
  ASSERT_EQ(reihenfolge.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(reihenfolge[static_cast<size_t>(i)], i);
}

}  // namespace
}  // namespace plattform
