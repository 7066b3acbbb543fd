#include "dsp/iq_corrector.h"

#include <algorithm>

namespace zerbin {

void IqCorrector::clear() {
  hi_.fill(0.0);
  hq_.fill(0.0);
}

void IqCorrector::process(const double* i, const double* q, std::int32_t m, double* out_i,
                          double* out_q) {
  std::copy(i, i + m, hi_.begin() + kOld);
  std::copy(q, q + m, hq_.begin() + kOld);
  const double* wr = taps_.re.data();
  const double* wi = taps_.im.data();
  for (std::int32_t j = 0; j < m; ++j) {
    // Frame n is at j + kOld; r[n - k] at j + kOld - k.
    const double* xi = hi_.data() + j + kOld;
    const double* xq = hq_.data() + j + kOld;
    // w conj(r) = (wr I + wi Q) + j (wi I - wr Q)
    double si = 0.0, sq = 0.0;
    for (std::int32_t k = 0; k < kIqCorrectionTaps; ++k) {
      si += wr[k] * xi[-k] + wi[k] * xq[-k];
      sq += wi[k] * xi[-k] - wr[k] * xq[-k];
    }
    out_i[j] = xi[-kIqCorrectionCentre] + si;
    out_q[j] = xq[-kIqCorrectionCentre] + sq;
  }
  std::copy(hi_.begin() + m, hi_.begin() + m + kOld, hi_.begin());
  std::copy(hq_.begin() + m, hq_.begin() + m + kOld, hq_.begin());
}

}  // namespace zerbin
