// The graphics layer's operations on PoCL's processor device: start, buffers, command buffers, throttling,
// failures and the dispatch checks.
#include "gpu/phm.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gpu/opencl.h"

#include "gpu/device_testhilfe.h"
#include "gpu/gpu_state.h"

namespace ph {
namespace {

// Each test runs against the one process-wide device: only the first start opens it, later ones
// return at once. The state buffer outlives a test, so a test may begin with a buffer and contents
// left by an earlier one.
class Phm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a device.
    ASSERT_TRUE(phm::start(reason)) << reason;
  }
  void TearDown() override {
    phm::sync();
    phm::release_aux();
  }
  // Three short Grover dispatches on a small state: three command buffers.
  void three_dispatches() {
    // 4096 amplitudes of one float pair (hi, lo) each, 8 bytes per amplitude.
    phm::state(8 * 4096);
    const float table[2] = {0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) phm::grover(0, 4096, 1, true, 0.5f, 0.0f, table);
  }
};

TEST_F(Phm, StartTwiceAndDeviceFacts) {
  std::string reason;
  EXPECT_TRUE(phm::start(reason));
  EXPECT_STRNE(phm::device_name(), "");
  EXPECT_GT(phm::max_buffer(), 0u);
  EXPECT_GE(phm::working_set(), phm::max_buffer());
  EXPECT_EQ(phm::pipe("ph_tile_df"), phm::pipe("ph_tile_df"));  // cached
  EXPECT_LE(phm::threads_max("ph_tile_df"), 1024u);
  EXPECT_GE(phm::threads_max("ph_tile_df"), 256u);
}

TEST_F(Phm, StateBufferIsKeptWhenLargeEnough) {
  float* a = static_cast<float*>(phm::state(1 << 16));
  a[5] = 3.5f;
  EXPECT_EQ(phm::state_bytes(), uint64_t{1} << 16);
  float* b = static_cast<float*>(phm::state(1 << 12));
  EXPECT_EQ(b[5], 3.5f);  // smaller request: same buffer, same contents
  EXPECT_EQ(phm::state_bytes(), uint64_t{1} << 16);
  phm::state(1 << 17);
  EXPECT_EQ(phm::state_bytes(), uint64_t{1} << 17);
  // Without this release the 128 KiB buffer would stay, and a repeated run would miss the exact 64
  // KiB expected above, since state() keeps a larger buffer.
  phm::release_state();
  EXPECT_EQ(phm::state_bytes(), 0u);
}

TEST_F(Phm, ZeroFillsOnlyTheGivenBytes) {
  float* a = static_cast<float*>(phm::state(4096));
  for (int i = 0; i < 1024; ++i) a[i] = 1.0f;
  // 2048 bytes are 512 floats: index 511 is the last one cleared, 512 the first one kept.
  phm::zero(2048);
  phm::sync();
  // The fill ends the validity of the earlier host view, so the pointer is fetched again.
  a = static_cast<float*>(phm::state(4096));
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_EQ(a[511], 0.0f);
  EXPECT_EQ(a[512], 1.0f);
}

TEST_F(Phm, DrosselWaitsForTheOldest) {
  EXPECT_EQ(phm::drossel(1), 0);
  three_dispatches();
  EXPECT_EQ(phm::in_flight(), 3u);
  // Three are in flight and one may stay, so the two oldest are waited for.
  EXPECT_EQ(phm::drossel(1), 2);
  EXPECT_EQ(phm::in_flight(), 1u);
  phm::sync();
  EXPECT_EQ(phm::in_flight(), 0u);
  EXPECT_EQ(phm::drossel(1), 0);
  // Discards device time gathered by earlier work, so the next reading covers these three
  // dispatches alone.
  phm::gpu_ms();
  three_dispatches();
  phm::sync();
  EXPECT_GT(phm::gpu_ms(), 0.0);
  EXPECT_EQ(phm::gpu_ms(), 0.0);  // read and cleared
}

TEST_F(Phm, RunWithNoThreadsRecordsNothing) {
  phm::run("ph_grover_rf", nullptr, 0, 0);
  EXPECT_EQ(phm::in_flight(), 0u);
  EXPECT_THROW(phm::run("ph_grover_rf", nullptr, 0, uint64_t{1} << 32), std::runtime_error);
}

TEST_F(Phm, FirstFailedCommandBufferIsReported) {
  phm::park_failed(CL_OUT_OF_RESOURCES);
  phm::park_failed(CL_INVALID_VALUE);
  try {
    phm::sync();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GPU: command buffer: CL_OUT_OF_RESOURCES");
  }
  EXPECT_EQ(phm::in_flight(), 0u);
  EXPECT_NO_THROW(phm::sync());  // the buffers stay usable
  // Sized before the failure is parked: the same request inside three_dispatches() then finds the
  // buffer large enough and need not wait for all work, which would meet the failure outside the
  // try.
  phm::state(8 * 4096);
  phm::park_failed(CL_OUT_OF_HOST_MEMORY);
  three_dispatches();
  try {
    // Four are in flight with the failed one oldest, so getting down to two has to pass it.
    phm::drossel(2);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GPU: command buffer: CL_OUT_OF_HOST_MEMORY");
  }
  // Stands outside a try: a failure already reported must not be thrown a second time.
  phm::sync();
}

TEST_F(Phm, ErrorTexts) {
  struct Case {
    void (*call)();
    const char* text;
  };
  const Case cases[] = {
      {[] { phm::aux(4, 10); }, "GPU: aux slot"},
      {[] { phm::aux(-1, 10); }, "GPU: aux slot"},
      {[] { phm::threads_max("ph_nope"); }, "GPU: no kernel ph_nope"},
      {[] {
         phm::TileArgs a;
         // 2^11 = 2048 threads exceed the limit of 1024, while the single group asked for does
         // exist (2^(11-11) = 1).
         a.B = 11;
         a.n = 11;
         phm::tile("ph_tile_df", 16, a, nullptr, 0, nullptr, 0, nullptr, 0, 2048, nullptr, 0, 0, 1);
       },
       "GPU: ph_tile_df: too many threads per group"},
      {[] {
         phm::TileArgs a;
         // 2^(12-11) = 2 groups exist, 0 and 1; two groups from group 1 on would reach group 2.
         a.B = 11;
         a.n = 12;
         phm::tile("ph_tile_df", 16, a, nullptr, 0, nullptr, 0, nullptr, 0, 256, nullptr, 0, 1, 2);
       },
       "GPU: ph_tile_df: groups outside the state"},
      {[] { phm::state(uint64_t{1} << 62); }, "GPU: state buffer of 4398046511104 MiB"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST_F(Phm, AuxSlots) {
  unsigned char* p = static_cast<unsigned char*>(phm::aux(0, 10));
  ASSERT_NE(p, nullptr);
  p[63] = 7;  // at least 64 bytes
  EXPECT_EQ(static_cast<unsigned char*>(phm::aux_host(0))[63], 7);
  EXPECT_EQ(phm::aux_host(1), nullptr);
  phm::release_aux();
  EXPECT_EQ(phm::aux_host(0), nullptr);
}

}  // namespace
}  // namespace ph
