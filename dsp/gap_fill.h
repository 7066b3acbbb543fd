#pragma once

// Fills a gap in a complex signal from the samples around it, for the
// noise blanker: a stretch set to 0 would take the wanted signal out with
// the click, and over 1-2 ms clicks at 100-200 a second that is a tenth or
// more of the signal's power. Instead a linear predictor is fitted by
// Burg's method on the samples before the gap (Burg's fit is always
// stable, so the prediction dies away rather than growing) and run
// forward into the gap; where there are enough clean samples after it, the
// same predictor is run backward from them (a steady signal's backward
// predictor is the forward one conjugated and reversed) and the two are
// cross-faded over the gap, each counting most near its own side. With
// nothing after the gap the forward prediction alone is held for `hold`
// samples and then faded out over as many, since what it holds is less
// and less the signal. No sample of the fill is larger than the largest
// around the gap. Fixed-size workspace; nothing allocated.

#include <array>
#include <complex>
#include <cstdint>

namespace zerbin {

inline constexpr int kGapFitMax = 512;      // samples before the gap the fit uses at most
inline constexpr int kGapOrderMax = 32;     // predictor order at most
inline constexpr int kGapLengthMax = 2048;  // gap plus the samples after it at most

class GapFill {
 public:
  using Sample = std::complex<double>;

  // The buffer to put the samples in: `before` samples, then the gap (its
  // contents are not read), then `after` samples.
  Sample* samples() { return x_.data(); }

  // Fits an `order` predictor on the `before` samples and writes the fill
  // over the `gap` samples that follow them. 1 <= order <= kGapOrderMax,
  // before <= kGapFitMax, gap + after <= kGapLengthMax. `after` samples
  // fewer than `order` are not used.
  void fill(int before, int gap, int after, int order, int hold);

 private:
  // Burg's fit of x_[0..n): coefficients a_[0..order] with a_[0] = 1 (an
  // order lower than asked when the samples run out of power).
  int fit(int n, int order);

  std::array<Sample, kGapFitMax + kGapLengthMax> x_{};
  std::array<Sample, kGapFitMax> f_{}, b_{};  // Burg's forward and backward errors
  std::array<Sample, kGapOrderMax + 1> a_{}, previous_{};
  std::array<Sample, kGapLengthMax> backward_{};
};

}  // namespace zerbin
