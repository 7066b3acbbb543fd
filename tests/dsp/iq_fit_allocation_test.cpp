// The fit of the full I/Q correction, given a workspace made beforehand,
// allocates nothing (so that a live caller may use it), and a workspace
// used again gives the same step: nothing of the last solve is left in it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/iq_correction_fit.h"
#include "tests/support/allocation_count.h"

namespace zerbin {
namespace {

TEST(IqFitWorkspace, AFrameAndAStepAllocateNothingAndTheWorkspaceKeepsNothing) {
  constexpr int kRate = 48000;
  constexpr double kTwoPi = 6.283185307179586476925;
  // Two carriers with 1 dB of gain error on I, and a little noise-like
  // jitter so that the floor is not zero.
  std::vector<double> i(kIqFitPoints), q(kIqFitPoints);
  for (int t = 0; t < kIqFitPoints; ++t) {
    const double a = kTwoPi * 3100.0 * t / kRate, b = kTwoPi * -7300.0 * t / kRate;
    i[t] = 1.122 * (3000.0 * std::cos(a) + 900.0 * std::cos(b)) + ((t * 7919) % 13) - 6.0;
    q[t] = 3000.0 * std::sin(a) + 900.0 * std::sin(b) + ((t * 104729) % 11) - 5.0;
  }
  IqImageStatistics stats(kRate);
  IqFitWorkspace ws;

  test::reset_counted_allocations();
  test::count_allocations(true);
  stats.add_frame(i.data(), q.data());
  const IqCorrectionTaps first = stats.fit_step(ws);
  const IqCorrectionTaps again = stats.fit_step(ws);
  test::count_allocations(false);

  EXPECT_EQ(test::counted_allocations(), 0);
  EXPECT_NE(first, IqCorrectionTaps{});  // the carriers' images were seen
  EXPECT_EQ(again, first);
}

}  // namespace
}  // namespace zerbin
