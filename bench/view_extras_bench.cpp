// What one input buffer costs on the UI thread with every view extra on,
// at the window's design size: the spectrum with its grid, trace and
// markers, the waterfall's new line, and the painting of the waterfall
// (with its markers) and of the picture's texts (dB labels and readout),
// each by the widgets' own paint code into an image.
// The goal is below 0.5 ms per buffer (eight buffers a second).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "bench/spectrum_input.h"
#include "dsp/spectrum.h"
#include "platform/canvas/qimage_canvas.h"
#include "ui/frequency_scale.h"
#include "ui/markers.h"
#include "ui/picture_overlay.h"
#include "ui/waterfall.h"

namespace zerbin {
namespace {

constexpr int kPoints = bench::kSpectrumPoints;
constexpr int kWidth = 1077;   // the picture at its design size
constexpr int kHeight = 307;

ReceiverState receiver_state() {
  ReceiverState receiver;
  receiver.sample_rate = 48000;
  receiver.lo_qrg = 7074;
  receiver.tune_offset = 3000;
  receiver.mode = Mode::usb;
  receiver.mark_lo = 300;
  receiver.mark_hi = 2700;
  return receiver;
}

void BM_buffer_with_every_extra(benchmark::State& state) {
  static SpectrumArray source_re, source_im;
  static SpectrumBins bins;
  bench::fill_spectrum_input(source_re, source_im);
  const ReceiverState receiver = receiver_state();
  QImageCanvas picture(kWidth, kHeight);

  QWidget picture_widget;
  picture_widget.resize(kWidth, kHeight);
  PictureOverlay overlay(&picture_widget);
  overlay.set_db_labels(true);
  overlay.set_readout("7065.035 kHz  47.8 dB");
  Waterfall waterfall(receiver, nullptr);
  waterfall.resize(kWidth, waterfall.sizeHint().height());
  QImage overlay_target(overlay.size(), QImage::Format_ARGB32_Premultiplied);
  QImage waterfall_target(waterfall.size(), QImage::Format_ARGB32_Premultiplied);

  for (auto _ : state) {
    transform_capture(source_re, source_im, kPoints, bins);
    draw_spectrum_bins(bins, picture, 0.3, kPoints, 1);
    display_fil(picture, receiver);
    waterfall.add_line(bins.power, kPoints);
    waterfall.render(&waterfall_target);
    overlay.render(&overlay_target);
    benchmark::DoNotOptimize(waterfall_target.constBits());
  }
}
BENCHMARK(BM_buffer_with_every_extra)->Unit(benchmark::kMicrosecond);

// The frequency scale: painted when the window is shown or resized (its
// labels do not move with the tuning), not for every buffer.
void BM_scale_paint(benchmark::State& state) {
  const ReceiverState receiver = receiver_state();
  FrequencyScale scale(receiver, nullptr);
  scale.resize(kWidth, scale.sizeHint().height());
  QImage target(scale.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    scale.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_scale_paint)->Unit(benchmark::kMicrosecond);

// The picture's texts alone: ten dB labels and the readout.
void BM_picture_texts_paint(benchmark::State& state) {
  QWidget picture_widget;
  picture_widget.resize(kWidth, kHeight);
  PictureOverlay overlay(&picture_widget);
  overlay.set_db_labels(true);
  overlay.set_readout("7065.035 kHz  47.8 dB");
  QImage target(overlay.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    overlay.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_picture_texts_paint)->Unit(benchmark::kMicrosecond);

// The waterfall's part alone: one line and its painting.
void BM_waterfall_line_and_paint(benchmark::State& state) {
  static SpectrumArray re, im;
  static SpectrumBins bins;
  bench::fill_spectrum_input(re, im);
  transform_capture(re, im, kPoints, bins);
  const ReceiverState receiver = receiver_state();
  Waterfall waterfall(receiver, nullptr);
  waterfall.resize(kWidth, waterfall.sizeHint().height());
  QImage target(waterfall.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    waterfall.add_line(bins.power, kPoints);
    waterfall.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_waterfall_line_and_paint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zerbin

int main(int argc, char** argv) {
  // Widgets paint into images here; no display is needed.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
