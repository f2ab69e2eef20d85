/*
 * Posts work with aufHauptschleife, from other threads and from the main thread, and runs a real
 * GLib loop on the default context until the last item quits it. The items append to plain vectors
 * without a lock, which holds because they all run on the thread of the loop; the checks follow
 * once the loop has ended.
 */
#include "plattform/hauptschleife.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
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
    // Posted last, so it quits the loop after the 50 items only if the order is kept. As an item
    // it also cannot quit before the loop runs.
    aufHauptschleife([&] { g_main_loop_quit(schleife); });
  });
  g_main_loop_run(schleife);
  // Joined before the loop object is released and the captured locals go.
  sender.join();
  g_main_loop_unref(schleife);
  EXPECT_TRUE(alleAufHauptfaden);
  ASSERT_EQ(reihenfolge.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(reihenfolge[static_cast<size_t>(i)], i);
}

// What a worker wrote before handing it over is what the main thread reads (the sanitizer build checks the
// ordering); items posted by several threads keep each thread's order.
TEST(Hauptschleife, HandedOverValuesArriveWholeFromManyThreads) {
  GMainLoop* schleife = g_main_loop_new(nullptr, FALSE);
  constexpr int kFaeden = 4, kJe = 200;
  std::vector<std::vector<int>> gesehen(kFaeden);  // main thread only
  // Needs no atomic, since only items on the main thread count it up.
  int fertig = 0;
  bool ganz = true;
  std::vector<std::thread> faeden;
  for (int f = 0; f < kFaeden; ++f)
    faeden.emplace_back([&, f] {
      for (int i = 0; i < kJe; ++i) {
        auto last = std::make_shared<std::vector<int>>(64, i);  // written here, read on the main thread
        aufHauptschleife([&, f, i, last] {
          for (int v : *last) ganz = ganz && v == i;
          gesehen[static_cast<size_t>(f)].push_back(i);
        });
      }
      // Each thread's final item follows its own 200, so when the fourth arrives all 800 have run.
      aufHauptschleife([&] {
        if (++fertig == kFaeden) g_main_loop_quit(schleife);
      });
    });
  g_main_loop_run(schleife);
  for (auto& t : faeden) t.join();
  g_main_loop_unref(schleife);
  EXPECT_TRUE(ganz);
  for (const auto& folge : gesehen) {
    ASSERT_EQ(folge.size(), static_cast<size_t>(kJe));
    for (int i = 0; i < kJe; ++i) EXPECT_EQ(folge[static_cast<size_t>(i)], i);
  }
}

TEST(Hauptschleife, AnItemPostedByAnItemRunsAfterThoseAlreadyWaiting) {
  GMainLoop* schleife = g_main_loop_new(nullptr, FALSE);
  std::vector<char> folge;
  // Both outer items wait before the loop starts. The first posts 'c' while 'b' is still waiting,
  // so running 'c' at once would give "acb".
  aufHauptschleife([&] {
    folge.push_back('a');
    aufHauptschleife([&] {
      folge.push_back('c');
      g_main_loop_quit(schleife);
    });
  });
  aufHauptschleife([&] { folge.push_back('b'); });
  g_main_loop_run(schleife);
  g_main_loop_unref(schleife);
  EXPECT_EQ(std::string(folge.begin(), folge.end()), "abc");
}

}  // namespace
}  // namespace plattform
