#include "dsp/decimating_fir_pair.h"

#include <algorithm>

namespace zerbin {

template <std::int32_t n>
DecimatedBlock DecimatingFirPair<n>::process(const IqBlock& in, std::int32_t limit,
                                             bool form_kept) {
  const std::int32_t m = in.count;
  if (in.i != i_.inputs()) std::copy(in.i, in.i + m, i_.inputs());
  if (in.q != q_.inputs()) std::copy(in.q, in.q + m, q_.inputs());
  i_.load();
  q_.load();

  // The inputs that keep an output, as the counter picks them: the first
  // whose count passes the limit, then every D-th, the counter starting
  // again at 0 after each.
  const std::int32_t decimation = limit < 0 ? 1 : limit + 1;
  // Input j brings the counter to count_ + j + 1, which passes limit from j = limit - count_ on.
  // With limit 3, count_ 1 and 10 inputs, inputs 2 and 6 are kept and the counter ends at 3.
  const std::int64_t first = std::max<std::int64_t>(0, std::int64_t{limit} - count_);
  const std::int32_t first_kept = first < m ? static_cast<std::int32_t>(first) : -1;
  const std::int32_t kept = first_kept < 0 ? 0 : (m - 1 - first_kept) / decimation + 1;
  count_ = kept == 0 ? count_ + m : m - 1 - (first_kept + (kept - 1) * decimation);

  if (kept > 0 && form_kept) {
    const double* src_i = i_.history();
    const double* src_q = q_.history();
    const std::int32_t length = FirBlock<n>::kOld + m;
    const std::int32_t columns = (length + decimation - 1) / decimation;
    if (decimation > 1) {
      for (std::int32_t row = 0; row < decimation; ++row) {
        // With row t mod D and column t div D, the inputs one coefficient meets for successive
        // kept outputs lie D apart and sit in neighbouring columns of one row.
        for (std::int32_t t = row, c = row * columns; t < length; t += decimation, ++c) {
          rows_i_[c] = src_i[t];
          rows_q_[c] = src_q[t];
        }
      }
      src_i = rows_i_.data();
      src_q = rows_q_.data();
    }
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t t = FirBlock<n>::kOld + first_kept - k;  // meets k at the first kept input
      kept_offset_[k] = (t % decimation) * columns + t / decimation;
    }
    fir_rows_(i_.coefficients().data(), n, src_i, kept_offset_.data(), kept, out_i_.data());
    fir_rows_(q_.coefficients().data(), n, src_q, kept_offset_.data(), kept, out_q_.data());
  }

  DecimatedBlock out;
  // The next call overwrites these arrays.
  out.kept = {out_i_.data(), out_q_.data(), form_kept ? kept : 0};
  out.last_i = i_.last_output(m);
  out.last_q = q_.last_output(m);
  i_.store(m);
  q_.store(m);
  return out;
}

template class DecimatingFirPair<100>;

}  // namespace zerbin
