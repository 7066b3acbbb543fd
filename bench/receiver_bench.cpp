// The receiver's signal path on one 48000 Hz buffer (6000 frames, 125 ms
// of signal), frame by frame (the plain loop) and in blocks on every
// instruction set the processor runs. The real-time factor counter is
// signal time over processing time: 100 means a second of input takes
// 10 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "receiver/headless_window.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"

namespace {

constexpr std::int32_t kRate = 48000;
constexpr std::int32_t kBufferBytes = kRate / 2;
constexpr double kBufferSeconds = 0.125;

// Two complex tones and a little of everything, as 16-bit I/Q frames.
std::vector<std::uint8_t> make_buffer() {
  std::vector<std::uint8_t> bytes(kBufferBytes);
  for (int f = 0; f < kBufferBytes / 4; ++f) {
    const double t = static_cast<double>(f) / kRate;
    const double a = 6.283185307179586 * 1200.0 * t;
    const double b = 6.283185307179586 * -5300.0 * t;
    const auto i = static_cast<std::int16_t>(std::lround(8000 * std::cos(a) + 3000 * std::cos(b)));
    const auto q = static_cast<std::int16_t>(std::lround(8000 * std::sin(a) + 3000 * std::sin(b)));
    bytes[4 * f] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(i) & 0xFF);
    bytes[4 * f + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(i) >> 8);
    bytes[4 * f + 2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(q) & 0xFF);
    bytes[4 * f + 3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(q) >> 8);
  }
  return bytes;
}

// The state start-up would leave for samplefrequenz=48000 and the usual
// passbands, set directly so the benchmark needs no settings file.
void set_up(zerbin::Receiver& rx) {
  zerbin::ReceiverState& s = rx.state;
  s.sample_rate = kRate;
  s.decim_limit = kRate / 8000 - 1;
  s.nco_step = static_cast<std::int32_t>(std::nearbyint(4294967295.0 / kRate));
  s.ssbu = 300;
  s.ssbo = 2700;
  s.cwu = 500;
  s.cwo = 1000;
  s.iq_gain = 1.0;
  s.iq_delay = 0;
  s.tune_offset = 1200;
  s.mode = zerbin::Mode::lsb;  // as start-up leaves it
  rx.genfil();
  rx.design_trim_pair();
}

// The signal paths: frame by frame, then blocks on each instruction set.
enum class Path { kFrameByFrame, kSse2, kAvx2, kAvx512 };

void run_buffers(benchmark::State& bench, bool cw, Path path) {
  zerbin::HeadlessWindow window;
  zerbin::NullAudioIn in;
  zerbin::NullAudioOut out;
  zerbin::Receiver rx(window, in, out);
  if (path == Path::kFrameByFrame) {
    rx.use_frame_by_frame();
  } else {
    const zerbin::SimdLevel level = path == Path::kSse2   ? zerbin::SimdLevel::kSse2
                                    : path == Path::kAvx2 ? zerbin::SimdLevel::kAvx2
                                                          : zerbin::SimdLevel::kAvx512;
    if (!zerbin::simd_level_supported(level)) {
      bench.SkipWithError("this processor cannot run that instruction set");
      return;
    }
    rx.use_blocks(level);
  }
  set_up(rx);
  if (cw) rx.select_cw(); else rx.select_usb();
  std::vector<std::uint8_t> buffer = make_buffer();
  for (auto _ : bench) {
    std::int32_t size = kBufferBytes;
    rx.AudioIn1BufferFilled(buffer.data(), size);
    benchmark::DoNotOptimize(rx.out_samples.data());
  }
  bench.counters["realtime_factor"] =
      benchmark::Counter(kBufferSeconds * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
}

// Both modes on every signal path, frame by frame first.
const int kRegistered = [] {
  const std::pair<const char*, Path> paths[] = {{"frame", Path::kFrameByFrame},
                                                {"sse2", Path::kSse2},
                                                {"avx2", Path::kAvx2},
                                                {"avx512", Path::kAvx512}};
  for (const bool cw : {false, true}) {
    for (const auto& [name, path] : paths) {
      const std::string title =
          std::string(cw ? "BM_AudioIn1BufferFilled_Cw48k/" : "BM_AudioIn1BufferFilled_Usb48k/") +
          name;
      benchmark::RegisterBenchmark(title.c_str(), [cw, path = path](benchmark::State& bench) {
        run_buffers(bench, cw, path);
      })->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}();

}  // namespace
