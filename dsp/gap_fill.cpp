/*
 * Fills a gap in a complex signal from the samples around it. fit runs Burg's recursion over the
 * first n samples of x_, using f_, b_ and previous_ as scratch, and leaves the predictor in a_.
 * fill clamps its arguments, caps every filled sample at the largest magnitude around the gap,
 * predicts forward into it, then either cross-fades with a backward prediction from the samples
 * after it or holds and fades the forward one.
 */
#include "dsp/gap_fill.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

int GapFill::fit(int n, int order) {
  a_.fill(Sample{});
  a_[0] = 1.0;
  for (int j = 0; j < n; ++j) f_[j] = b_[j] = x_[j];
  int m = 1;
  for (; m <= order && m < n; ++m) {
    Sample numerator{};
    double denominator = 0.0;
    for (int j = m; j < n; ++j) {
      numerator += f_[j] * std::conj(b_[j - 1]);
      denominator += std::norm(f_[j]) + std::norm(b_[j - 1]);
    }
    // Written as a negation so a NaN denominator also stops the fit; the order reached is kept.
    if (!(denominator > 0.0)) break;
    const Sample k = -2.0 * numerator / denominator;
    previous_ = a_;
    // For i = m, previous_[0] is 1, so a_[m] becomes k.
    for (int i = 1; i <= m; ++i) a_[i] = previous_[i] + k * std::conj(previous_[m - i]);
    // Downwards, so b_[j - 1] is still the last stage's when b_[j] is written.
    for (int j = n - 1; j >= m; --j) {
      const Sample f = f_[j], b = b_[j - 1];
      f_[j] = f + k * b;
      b_[j] = b + std::conj(k) * f;
    }
  }
  // m ends one past the last order fitted: n = 3 with order 8 stops at m = 3 and returns 2.
  return m - 1;
}

void GapFill::fill(int before, int gap, int after, int order, int hold) {
  before = std::clamp(before, 0, kGapFitMax);
  gap = std::clamp(gap, 0, kGapLengthMax);
  after = std::clamp(after, 0, kGapLengthMax - gap);
  order = std::clamp(order, 1, kGapOrderMax);
  hold = std::max(hold, 1);
  Sample* const x = x_.data();
  Sample* const g = x + before;  // the gap

  double largest = 0.0;
  for (int j = 0; j < before; ++j) largest = std::max(largest, std::norm(x[j]));
  for (int j = 0; j < after; ++j) largest = std::max(largest, std::norm(g[gap + j]));
  // With no samples on either side cap is 0, so the whole fill is 0.
  const double cap = std::sqrt(largest);
  const auto capped = [cap](Sample s) {
    const double size = std::abs(s);
    return size > cap ? s * (cap / size) : s;
  };

  const int p = fit(before, order);
  // Forward from the samples before the gap.
  for (int j = 0; j < gap; ++j) {
    Sample s{};
    // i <= before + j keeps g[j - i] at or after x[0].
    for (int i = 1; i <= p && i <= before + j; ++i) s -= a_[i] * g[j - i];
    g[j] = capped(s);
  }
  // The backward run reads p samples after the gap, so fewer leaves only the forward fill.
  if (after >= p && p > 0) {
    // Backward from the samples after it, cross-faded with the forward.
    for (int j = gap - 1; j >= 0; --j) {
      Sample s{};
      for (int i = 1; i <= p; ++i) {
        s -= std::conj(a_[i]) * (j + i < gap ? backward_[j + i] : g[j + i]);
      }
      backward_[j] = capped(s);
    }
    for (int j = 0; j < gap; ++j) {
      // gap = 3 gives w = 0.25, 0.5, 0.75: the forward fill counts most near the start.
      const double w = static_cast<double>(j + 1) / (gap + 1);
      g[j] = (1.0 - w) * g[j] + w * backward_[j];
    }
  } else {
    // The gain falls from 1 at j = hold to 0 at 2*hold; hold = 4 gives 0.5 at j = 6.
    for (int j = hold; j < gap; ++j) g[j] *= std::max(0.0, static_cast<double>(2 * hold - j) / hold);
  }
}

}  // namespace zerbin
