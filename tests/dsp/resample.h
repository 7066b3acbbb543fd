#pragma once

// Band-limited resampling between whole rates for the tests (a Hann-tapered sinc, cut at the
// lower of the two Nyquist frequencies): slow, exact enough to compare
// spectra and envelopes, no library needed.

#include <vector>

namespace zerbin::test {

std::vector<double> resample(const std::vector<double>& x, double from_rate, double to_rate);

}  // namespace zerbin::test
