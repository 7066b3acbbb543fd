// One picture of the receiver's spectrum display, as drawn at the end of
// every input buffer (eight times a second, on the UI thread): the spectrum
// with its grid and trace, then the passband and tuning markers, on a
// surface the size of the window's image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "bench/spectrum_input.h"
#include "dsp/spectrum.h"
#include "platform/canvas/qimage_canvas.h"
#include "ui/markers.h"

namespace zerbin {
namespace {

constexpr int kPoints = bench::kSpectrumPoints;

void BM_spectrum_picture(benchmark::State& state) {
  QImageCanvas image(1077, 307);
  static SpectrumArray source_re, source_im, re, im;
  bench::fill_spectrum_input(source_re, source_im);
  ReceiverState receiver;
  receiver.sample_rate = 48000;
  receiver.tune_offset = 3000;
  receiver.mode = Mode::usb;
  receiver.mark_lo = 300;
  receiver.mark_hi = 2700;

  for (auto _ : state) {
    // The transform works in place; copying 1024 points back is part of
    // what the receiver does anyway when it captures the next buffer.
    std::copy_n(source_re.begin(), kPoints, re.begin());
    std::copy_n(source_im.begin(), kPoints, im.begin());
    draw_spectrum(re, im, image, 0.3, kPoints, 1);
    display_fil(image, receiver);
    benchmark::DoNotOptimize(image.image().constBits());
  }
}
BENCHMARK(BM_spectrum_picture)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zerbin
