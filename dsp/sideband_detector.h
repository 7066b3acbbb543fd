#pragma once

// The detectors of the SSB pair's outputs: the pair's two branches
// combined with the sideband's sign into the audio sample (SSB), and the
// same followed by the CW filter (CW). Each takes a block of the pair's
// kept outputs and gives one whole-numbered audio sample per output.

#include <array>
#include <cstdint>

#include "dsp/fir_block.h"
#include "dsp/iq_block.h"
#include "platform/numtext/round_half_even.h"

namespace zerbin {

// -1: I - Q, the upper sideband; +1: I + Q, the lower.
inline std::int32_t sideband_sample(std::int32_t sign, double i, double q) {
  return round_to_int(sign * q + i);
}

class SsbDetector {
 public:
  void process(std::int32_t sign, const IqBlock& in, std::int32_t* out) const {
    for (std::int32_t t = 0; t < in.count; ++t) out[t] = sideband_sample(sign, in.i[t], in.q[t]);
  }
};

// The SSB sample through an n-tap filter at the audio rate (the CW
// passband). Its delay line advances only while CW is detected.
template <std::int32_t n>
class CwDetector {
 public:
  CwDetector(const FilterArray& coefficients, FilterArray& line) : filter_(coefficients, line) {}

  void use(FirRowsFunction fir_rows) { fir_rows_ = fir_rows; }

  // in.count <= kBlockFrames.
  void process(std::int32_t sign, const IqBlock& in, std::int32_t* out) {
    if (in.count == 0) return;
    double* x = filter_.inputs();
    for (std::int32_t t = 0; t < in.count; ++t) x[t] = sideband_sample(sign, in.i[t], in.q[t]);
    filter_.load();
    filter_.filter(fir_rows_, in.count, filtered_.data());
    filter_.store(in.count);
    for (std::int32_t t = 0; t < in.count; ++t) out[t] = round_to_int(filtered_[t]);
  }

 private:
  FirBlock<n> filter_;
  FirRowsFunction fir_rows_ = fir_rows_sse2;
  std::array<double, kBlockFrames> filtered_{};
};

}  // namespace zerbin
