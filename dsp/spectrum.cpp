/*
 * Turns a captured I/Q buffer into a picture. transform_capture windows and transforms a copy into
 * bins with their power. draw_spectrum_bins scales that power, reorders it so DC sits in the
 * middle, smooths it against spec_hold and draws the grid and trace. spec_hold carries each
 * picture's values to the next, so successive calls need the same N for the smoothing to line up
 * bin for bin.
 */
#include "dsp/spectrum.h"

#include <algorithm>
#include <cmath>

#include "platform/numtext/round_half_even.h"

namespace zerbin {

SpectrumArray spec_hold{};

void smooth_spectrum(SpectrumArray& values, SpectrumArray& memory,
                     std::int32_t last, double decay) {
  for (std::int32_t i = 0; i <= last; ++i) {
    // Only falling values are eased, so a rise shows at once. With decay 0.75, memory 8 and a new
    // value 4, the picture shows 0.75 * 8 + 0.25 * 4 = 7.
    if (values[i] < memory[i]) {
      values[i] = decay * memory[i] + (1.0 - decay) * values[i];
    }
    memory[i] = values[i];
  }
}

void transform_capture(const SpectrumArray& capture_re, const SpectrumArray& capture_im,
                       std::int32_t N, SpectrumBins& bins) {
  std::copy(capture_re.begin(), capture_re.begin() + N, bins.re.begin());
  std::copy(capture_im.begin(), capture_im.begin() + N, bins.im.begin());
  apply_window(bins.re, bins.im, N, kWindowHanning);
  fft_forward(bins.re, bins.im, N);
  for (std::int32_t k = 0; k < N; ++k) {
    bins.power[k] = bins.re[k] * bins.re[k] + bins.im[k] * bins.im[k];
  }
}

void draw_spectrum(SpectrumArray& re, SpectrumArray& im, Canvas& image,
                   double decay, std::int32_t N, std::int32_t mode) {
  SpectrumBins bins;
  transform_capture(re, im, N, bins);
  std::copy(bins.re.begin(), bins.re.begin() + N, re.begin());
  std::copy(bins.im.begin(), bins.im.begin() + N, im.begin());
  draw_spectrum_bins(bins, image, decay, N, mode);
}

void draw_spectrum_bins(const SpectrumBins& bins, Canvas& image, double decay, std::int32_t N,
                        std::int32_t mode) {
  const int W = image.Width();
  const int H = image.Height();

  std::int32_t start = 0;
  double scale = static_cast<double>(W) / N;
  if (mode == 0) {
    // For even N, display index N/2 holds DC, so mode 0 draws only that half, at twice the
    // spacing.
    start = N / 2;
    scale = static_cast<double>(W * 2) / N;
  }

  // Display order: the negative-frequency bins first, DC in the middle.
  SpectrumArray power;
  const std::int32_t h = N / 2;
  const double norm = N * N;
  for (std::int32_t k = h; k < N; ++k) power[k - h] = bins.power[k] / norm;
  for (std::int32_t k = 0; k < h; ++k) power[N - h + k] = bins.power[k] / norm;

  // The frame keeps whatever pen style the canvas has (the markers leave
  // dash-dot behind).
  image.SetBrushColor(clBlack);
  image.SetPenColor(clGreen);
  image.Rectangle(0, 0, W, H);

  image.SetPenStyle(TPenStyle::psDot);
  for (int j = 1; j <= 9; ++j) {
    const int y = round_to_int(j * H / 10.0);
    image.MoveTo(0, y);
    image.LineTo(W, y);
  }

  image.SetPenStyle(TPenStyle::psSolid);
  // The trace's first LineTo starts from the bottom-left corner.
  image.MoveTo(0, H);

  smooth_spectrum(power, spec_hold, N - 1, decay);

  // 10 dB per tenth of the height, P = 0 on the bottom edge.
  const double pixels_per_bel = (H / 100.0) * 10.0;
  for (std::int32_t j = start; j < N; ++j) {
    const int x = round_to_int((j - start) * scale);
    // Adding 1 keeps the logarithm finite at zero power. With H = 200, a normalised power of 99
    // gives log10(100) = 2 bels, 40 pixels up, so y = 160.
    const int y = H - round_to_int(std::log10(power[j] + 1.0) * pixels_per_bel);
    image.LineTo(x, y);
  }
}

}  // namespace zerbin
