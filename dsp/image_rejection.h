#pragma once

// Image rejection of an I/Q signal, read from its spectrum. When I and Q
// differ a little in gain or in sampling time, every signal at +f shows a
// mirror image at -f; the ratio of the two powers is the image rejection.
//
// The routines work on summed bin powers of Hann-windowed transforms of N
// points (N a power of two up to 1024), so a caller averages over as many
// buffers as it likes by adding their powers. They allocate nothing; the
// caller lends each measurement a scratch array of its own (the noise's
// median is found on a copy), so measurements on two threads never share
// storage.

#include <cstdint>

#include "dsp/fft.h"

namespace zerbin {

// Bins on each side of a signal's peak counted as the signal (the Hann
// window's main lobe is two bins wide on each side).
inline constexpr std::int32_t kImageSpanBins = 3;

// Signals this many bins or fewer from the band's centre (or from half the
// sample rate) are not measured: there a signal and its image overlap.
inline constexpr std::int32_t kImageGuardBins = 10;

// Below this signal-to-noise ratio (over the signal's bins) a measurement
// means nothing.
inline constexpr double kImageMinSnrDb = 25.0;

enum class ImageStatus {
  kNoSignal,    // nothing strong enough away from the centre
  kMeasured,    // the image stands above the noise: rejection_db is the ratio
  kBelowNoise,  // the image is lost in the noise: rejection_db is a lower bound
};

struct ImageMeasurement {
  ImageStatus status = ImageStatus::kNoSignal;
  double rejection_db = 0.0;  // signal over image, dB
  double frequency_hz = 0.0;  // the signal's offset from the band's centre
  std::int32_t bin = 0;       // the signal's peak bin, 0..N-1 (N/2.. are negative)
  double snr_db = 0.0;        // signal over the noise in as many bins
};

// Adds |X[k]|^2 of a transform held in re/im to power[k], k = 0..N-1.
void add_bin_power(const SpectrumArray& re, const SpectrumArray& im, std::int32_t N,
                   SpectrumArray& power);

// Finds the strongest signal away from the centre in power (bins 0..N-1 of
// summed powers) and compares it with its mirror. rate gives the frequency.
ImageMeasurement measure_image_rejection(const SpectrumArray& power, std::int32_t N,
                                         std::int32_t rate, SpectrumArray& scratch);

// Every signal away from the centre standing kImageMinSnrDb or more above
// the noise and stronger than its mirror (not an image itself), each
// measured as the strongest is, from the lowest bin up: at most `max` of
// them into `out`. Returns how many.
std::int32_t measure_every_image_rejection(const SpectrumArray& power, std::int32_t N,
                                           std::int32_t rate, ImageMeasurement* out,
                                           std::int32_t max, SpectrumArray& scratch);

// Power of the image over power of the signal whose peak is at bin: what a
// trim search makes as small as it can.
double image_to_signal(const SpectrumArray& power, std::int32_t N, std::int32_t bin);

}  // namespace zerbin
