// A band of keyed CW from the skimmer's test corpus, written as an I/Q
// recording for the live window's measurement (scripts/bench-live-skimmer):
//   skim_band_wav OUT.wav [SIGNALS] [SECONDS]
// 48000 Hz; SIGNALS (default 8) spread over +-20 kHz at 14 to 36 WPM and
// 8 to 25 dB, each repeating its text to the end.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/skim/cw_corpus.h"

int main(int argc, char** argv) {
  using namespace zerbin::corpus;
  if (argc < 2) {
    std::fprintf(stderr, "usage: skim_band_wav OUT.wav [SIGNALS] [SECONDS]\n");
    return 2;
  }
  const int signals = argc > 2 ? std::atoi(argv[2]) : 8;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 60.0;
  if (signals < 1 || signals > 40 || !(seconds > 1.0 && seconds <= 600.0)) {
    std::fprintf(stderr, "skim_band_wav: SIGNALS 1 to 40, SECONDS above 1 and up to 600\n");
    return 2;
  }
  Band band;
  band.rate = 48000;
  band.seconds = seconds;
  for (int i = 0; i < signals; ++i) {
    CwSignal s;
    s.wpm = 14.0 + (i * 7) % 23;
    s.snr_db = 8.0 + (i * 5) % 18;
    s.offset_hz = -20000.0 + 40000.0 * (i + 0.5) / signals + 37.0 * i;
    s.start_s = 0.3 * i;
    s.jitter = 0.05;
    s.seed = static_cast<std::uint32_t>(i + 1);
    const std::string text = (i % 2 == 0 ? cq_text("DL" + std::to_string(i) + "ABC") : ragchew_text(i)) + " ";
    while (s.start_s + keyed_seconds(s) < seconds - 1.0) s.text += text;
    band.senders.push_back(s);
  }
  const std::string problem = write_iq_wav(argv[1], band.rate, make_band(band));
  if (!problem.empty()) {
    std::fprintf(stderr, "skim_band_wav: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
