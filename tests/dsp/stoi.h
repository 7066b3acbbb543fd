#pragma once

// Short-time objective intelligibility (Taal, Hendriks, Heusdens, Jensen,
// "An Algorithm for Intelligibility Prediction of Time-Frequency Weighted
// Noisy Speech", IEEE TASLP 19(7), 2011), for judging what the listening
// routines do to speech. Both signals are taken to 10 kHz; the frames in
// which the clean speech is more than 40 dB below its loudest frame are
// left out of both; 256-sample Hann frames (half overlapping, 512-point
// transform) are grouped into 15 one-third-octave bands from 150 Hz; each
// band's envelope is compared over 384 ms (30 frames) segments: the
// processed one scaled to the clean one's energy and clipped at 15 dB
// above it (a signal-to-distortion ratio of -15 dB), then correlated.
// The score is the mean correlation: 1 for the clean speech itself (or
// any gain of it), near 0 for something unrelated to it.

#include <vector>

namespace zerbin::test {

// clean and processed at `rate` Hz, processed read `delay` samples later.
double stoi(const std::vector<double>& clean, const std::vector<double>& processed,
            double rate, std::size_t delay = 0);

}  // namespace zerbin::test
