// The CW skimmer on a 48000 Hz band of 30 keyed signals (12 to 40 WPM, 3
// to 30 dB, jitter, drift, fading) for 60 s: everything zerbin-skim does
// after reading the file (finding, channels, keying, Morse, the text). The
// real-time factor counter is signal time over processing time on one
// core (processor time, so that other work on the machine does not
// count).

#include <benchmark/benchmark.h>

#include <vector>

#include "receiver/skim_transcript.h"
#include "tests/skim/cw_corpus.h"

namespace {

constexpr double kSeconds = 60.0;

const zerbin::corpus::Band& band() {
  static const zerbin::corpus::Band b = [] {
    zerbin::corpus::Band b;
    b.seconds = kSeconds;
    for (int i = 0; i < 30; ++i) {
      zerbin::corpus::CwSignal s;
      s.text = zerbin::corpus::ragchew_text(i) + " " + zerbin::corpus::cq_text("DL" + std::to_string(i % 10) + "ABC");
      s.wpm = 12.0 + (i * 7) % 29;
      s.jitter = 0.1;
      s.offset_hz = -22500.0 + 1500.0 * i;
      s.drift_hz_per_s = (i % 3) - 1.0;
      s.snr_db = 3.0 + (i % 10) * 3.0;
      s.qsb_db = i % 2 ? 10.0 : 0.0;
      s.seed = 700 + i;
      s.start_s = 0.2 * i;
      b.senders.push_back(s);
    }
    return b;
  }();
  return b;
}

const std::vector<std::complex<float>>& samples() {
  static const std::vector<std::complex<float>> s = zerbin::corpus::make_band(band());
  return s;
}

void BM_SkimBand(benchmark::State& state) {
  const std::vector<std::complex<float>>& in = samples();
  std::vector<zerbin::SkimEvent> events(zerbin::CwSkimmer::kMaxEvents);
  std::size_t signals = 0;
  for (auto _ : state) {
    zerbin::CwSkimmer skimmer;
    skimmer.set_up(band().rate);
    zerbin::SkimTranscript transcript;
    const std::size_t block = static_cast<std::size_t>(band().rate / 8);
    for (std::size_t start = 0; start < in.size(); start += block) {
      skimmer.process(in.data() + start, static_cast<std::int64_t>(std::min(block, in.size() - start)));
      const int n = skimmer.take_events(events.data(), static_cast<int>(events.size()));
      for (int k = 0; k < n; ++k) transcript.add(events[static_cast<std::size_t>(k)]);
    }
    skimmer.finish();
    const int n = skimmer.take_events(events.data(), static_cast<int>(events.size()));
    for (int k = 0; k < n; ++k) transcript.add(events[static_cast<std::size_t>(k)]);
    signals = transcript.decoded().size();
    benchmark::DoNotOptimize(signals);
  }
  state.counters["realtime_factor"] = benchmark::Counter(
      kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["signals_decoded"] = static_cast<double>(signals);
}
BENCHMARK(BM_SkimBand)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
