#include "dsp/spectrum.h"

#include <cmath>

#include "platform/numtext/round_half_even.h"

namespace zerbin {

SpectrumArray spec_hold{};

void smooth_spectrum(SpectrumArray& values, SpectrumArray& memory,
                     std::int32_t last, double decay) {
  for (std::int32_t i = 0; i <= last; ++i) {
    if (values[i] < memory[i]) {
      values[i] = decay * memory[i] + (1.0 - decay) * values[i];
    }
    memory[i] = values[i];
  }
}

void draw_spectrum(SpectrumArray& re, SpectrumArray& im, Canvas& image,
                   double decay, std::int32_t N, std::int32_t mode) {
  const int W = image.Width();
  const int H = image.Height();

  std::int32_t start = 0;
  double scale = static_cast<double>(W) / N;
  if (mode == 0) {
    start = N / 2;
    scale = static_cast<double>(W * 2) / N;
  }

  apply_window(re, im, N, kWindowHanning);
  fft_forward(re, im, N);

  // Display order: the negative-frequency bins first, DC in the middle.
  SpectrumArray power;
  const std::int32_t h = N / 2;
  const double norm = N * N;
  for (std::int32_t k = h; k < N; ++k) {
    power[k - h] = (re[k] * re[k] + im[k] * im[k]) / norm;
  }
  for (std::int32_t k = 0; k < h; ++k) {
    power[N - h + k] = (re[k] * re[k] + im[k] * im[k]) / norm;
  }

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
  image.MoveTo(0, H);

  smooth_spectrum(power, spec_hold, N - 1, decay);

  // 10 dB per tenth of the height, P = 0 on the bottom edge.
  const double pixels_per_bel = (H / 100.0) * 10.0;
  for (std::int32_t j = start; j < N; ++j) {
    const int x = round_to_int((j - start) * scale);
    const int y = H - round_to_int(std::log10(power[j] + 1.0) * pixels_per_bel);
    image.LineTo(x, y);
  }
}

}  // namespace zerbin
