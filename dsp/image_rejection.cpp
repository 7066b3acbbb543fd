#include "dsp/image_rejection.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

namespace {

std::int32_t wrap_bin(std::int32_t k, std::int32_t N) { return ((k % N) + N) % N; }

// Signed distance of bin k from the centre: k for the positive half,
// k - N for the negative one.
std::int32_t signed_bin(std::int32_t k, std::int32_t N) { return k < N / 2 ? k : k - N; }

double band_power(const SpectrumArray& power, std::int32_t N, std::int32_t centre) {
  double sum = 0.0;
  for (std::int32_t d = -kImageSpanBins; d <= kImageSpanBins; ++d) {
    sum += power[wrap_bin(centre + d, N)];
  }
  return sum;
}

bool measurable(std::int32_t k, std::int32_t N) {
  const std::int32_t distance = std::abs(signed_bin(k, N));
  return distance > kImageGuardBins && distance < N / 2 - kImageGuardBins;
}

// A signal's own peak, not the skirt of a stronger one next to the centre:
// no bin within its main lobe is higher.
bool local_peak(const SpectrumArray& power, std::int32_t N, std::int32_t k) {
  for (std::int32_t d = 1; d <= 2; ++d) {
    if (power[wrap_bin(k - d, N)] > power[k] || power[wrap_bin(k + d, N)] > power[k]) {
      return false;
    }
  }
  return true;
}

// The highest bin within a signal's span (the first of equals): one signal
// counted once, not again from the shoulders of its main lobe.
bool span_peak(const SpectrumArray& power, std::int32_t N, std::int32_t k) {
  for (std::int32_t d = 1; d <= kImageSpanBins; ++d) {
    if (power[wrap_bin(k - d, N)] >= power[k] || power[wrap_bin(k + d, N)] > power[k]) {
      return false;
    }
  }
  return true;
}

// The noise in one bin: the median over the band, which a few strong
// signals do not move. The caller's scratch copy keeps its powers intact.
double noise_per_bin(const SpectrumArray& power, std::int32_t N, SpectrumArray& scratch) {
  std::copy(power.begin(), power.begin() + N, scratch.begin());
  auto middle = scratch.begin() + N / 2;
  std::nth_element(scratch.begin(), middle, scratch.begin() + N);
  return *middle;
}

double db(double ratio) { return 10.0 * std::log10(ratio); }

}  // namespace

void add_bin_power(const SpectrumArray& re, const SpectrumArray& im, std::int32_t N,
                   SpectrumArray& power) {
  for (std::int32_t k = 0; k < N; ++k) power[k] += re[k] * re[k] + im[k] * im[k];
}

double image_to_signal(const SpectrumArray& power, std::int32_t N, std::int32_t bin) {
  const double signal = band_power(power, N, bin);
  const double image = band_power(power, N, wrap_bin(N - bin, N));
  return signal > 0.0 ? image / signal : 1.0;
}

namespace {

double noise_in_span(const SpectrumArray& power, std::int32_t N, SpectrumArray& scratch) {
  // A floor of one hundredth of a unit keeps an all-zero input finite.
  return std::max(noise_per_bin(power, N, scratch), 1e-2) * (2 * kImageSpanBins + 1);
}

// The signal whose peak is at bin `peak`, against its mirror.
ImageMeasurement measure_at(const SpectrumArray& power, std::int32_t N, std::int32_t rate,
                            std::int32_t peak, double noise) {
  ImageMeasurement m;
  const std::int32_t mirror = wrap_bin(N - peak, N);
  const double signal = band_power(power, N, peak);
  const double image = band_power(power, N, mirror);

  // The power-weighted centre of the signal's bins: a finer frequency than
  // the bin spacing.
  double weighted = 0.0;
  for (std::int32_t d = -kImageSpanBins; d <= kImageSpanBins; ++d) {
    weighted += d * power[wrap_bin(peak + d, N)];
  }
  m.bin = peak;
  m.frequency_hz = (signed_bin(peak, N) + weighted / signal) * rate / N;
  m.snr_db = db(signal / noise);
  if (m.snr_db < kImageMinSnrDb) return m;

  // An image that barely stands out of the noise is not measured: the
  // noise in its bins would make the rejection look worse than it is.
  if (image < 2.0 * noise) {
    m.status = ImageStatus::kBelowNoise;
    m.rejection_db = db(signal / noise);
  } else {
    m.status = ImageStatus::kMeasured;
    m.rejection_db = db((signal - noise) / (image - noise));
  }
  return m;
}

}  // namespace

ImageMeasurement measure_image_rejection(const SpectrumArray& power, std::int32_t N,
                                         std::int32_t rate, SpectrumArray& scratch) {
  std::int32_t peak = -1;
  for (std::int32_t k = 0; k < N; ++k) {
    if (measurable(k, N) && (peak < 0 || power[k] > power[peak]) && local_peak(power, N, k)) {
      peak = k;
    }
  }
  if (peak < 0) return {};
  return measure_at(power, N, rate, peak, noise_in_span(power, N, scratch));
}

std::int32_t measure_every_image_rejection(const SpectrumArray& power, std::int32_t N,
                                           std::int32_t rate, ImageMeasurement* out,
                                           std::int32_t max, SpectrumArray& scratch) {
  const double noise = noise_in_span(power, N, scratch);
  std::int32_t count = 0;
  for (std::int32_t k = 0; k < N && count < max; ++k) {
    if (!measurable(k, N) || !span_peak(power, N, k)) continue;
    // An image, or the weaker of two signals on mirror offsets.
    if (band_power(power, N, k) <= band_power(power, N, wrap_bin(N - k, N))) continue;
    const ImageMeasurement m = measure_at(power, N, rate, k, noise);
    if (m.status != ImageStatus::kNoSignal) out[count++] = m;
  }
  return count;
}

}  // namespace zerbin
