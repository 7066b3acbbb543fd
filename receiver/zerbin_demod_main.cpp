// zerbin-demod: the receiver without a window or sound card. It starts up
// from ./zerbin.ini as the window program does, selects the mode and
// tunes as asked through the same commands the window takes, and runs an I/Q recording through
// the signal path into an 8000 Hz audio file.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/cli/program_exit.h"
#include "platform/errors/app_error.h"
#include "receiver/demod_options.h"
#include "receiver/headless_commands.h"
#include "receiver/headless_window.h"
#include "receiver/iq_correction_store.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"
#include "receiver/wav_demodulator.h"

namespace {

constexpr const char* kProgram = "zerbin-demod";

// Passes the message to cli::fail with the program's name and returns the status it gives.
int report(const std::string& message) { return zerbin::cli::fail(kProgram, message); }

// Progress on a terminal: one line, rewritten when the percentage moves.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  void update(std::int64_t done, std::int64_t total) {
    if (!enabled_ || total <= 0) return;
    // Whole percent, rounded down: 3000 of 12000 frames gives 25. The line is redrawn only when
    // this number changes.
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == shown_) return;
    shown_ = percent;
    // The carriage return makes each update overwrite the same terminal line.
    std::fprintf(stderr, "\r%s: %3d %%", kProgram, percent);
    std::fflush(stderr);
  }
  void finish() {
    // shown_ stays -1 until something is printed, so a run that printed nothing adds no empty
    // line.
    if (enabled_ && shown_ >= 0) std::fprintf(stderr, "\n");
  }

 private:
  bool enabled_;
  int shown_ = -1;
};

// Returns false when the processor cannot run the instruction set asked for.
bool choose_signal_path(zerbin::Receiver& receiver, zerbin::DemodSignalPath path) {
  // kBest keeps this level and still goes through the support check below.
  zerbin::SimdLevel level = zerbin::simd_level_best();
  switch (path) {
    case zerbin::DemodSignalPath::kBest: break;
    // Frame-by-frame needs no instruction set, so it returns before the support check.
    case zerbin::DemodSignalPath::kFrameByFrame: receiver.use_frame_by_frame(); return true;
    case zerbin::DemodSignalPath::kSse2: level = zerbin::SimdLevel::kSse2; break;
    case zerbin::DemodSignalPath::kAvx2: level = zerbin::SimdLevel::kAvx2; break;
    case zerbin::DemodSignalPath::kAvx512: level = zerbin::SimdLevel::kAvx512; break;
  }
  if (!zerbin::simd_level_supported(level)) return false;
  receiver.use_blocks(level);
  return true;
}

int run(const zerbin::DemodCommandLine& line) {
  const zerbin::DemodOptions& options = line.options();
  zerbin::HeadlessWindow window;
  zerbin::NullAudioIn audio_in;
  zerbin::NullAudioOut audio_out;
  zerbin::Receiver receiver(window, audio_in, audio_out);
  zerbin::HeadlessCommands commands(receiver, window);
  if (!choose_signal_path(receiver, options.signal_path)) {
    return line.usage_error("--signal-path: this processor cannot run that instruction set");
  }

  try {
    // initsys does the start-up from ./zerbin.ini; an AppError from it becomes an error exit.
    receiver.initsys();
  } catch (const zerbin::AppError& error) {
    return report(error.what());
  }

  // Asking for an extra mode on the command line switches them on.
  if (options.mode && zerbin::is_carrier_mode(*options.mode)) {
    // Carrier modes are switched on before set_mode, so naming one with --mode is enough to select
    // it.
    commands.switch_extra_modes_on(options.widths);
  }
  if (options.mode && !commands.set_mode(*options.mode)) {
    // If set_mode still refuses a carrier mode, the message puts it down to the sample rate.
    if (zerbin::is_carrier_mode(*options.mode)) {
      return line.usage_error("--mode " + std::string(zerbin::mode_name(*options.mode)) +
                              " cannot run at the sample rate of ./zerbin.ini (" +
                              std::to_string(receiver.state.sample_rate) +
                              " Hz); narrow FM needs 16000 Hz or more");
    }
    return line.usage_error("--mode " + std::string(zerbin::mode_name(*options.mode)) +
                            ": this receiver has no such mode");
  }
  receiver.listening.configure(options.listening);

  // The taps live in this optional until run returns. The pointer given to use_iq_correction
  // therefore stays valid through the whole demodulation.
  std::optional<zerbin::IqCorrectionTaps> correction;
  if (options.iq_correction) {
    std::string problem;
    correction = zerbin::load_iq_correction(*zerbin::open_iq_correction_settings(),
                                            receiver.state.sample_rate, receiver.state.lo_qrg,
                                            problem);
    if (!correction) return report(problem);
    receiver.use_iq_correction(&*correction);
  }

  // The bounds in the message are the slider's positions times 10 Hz. At 48000 Hz the slider spans
  // 2400 positions each way, so the bounds are -24000 .. 24000 Hz.
  if (options.tune_given && !commands.tune_offset(options.tune_hz)) {
    const zerbin::TrackBarControl& tunebar = window.tunebar();
    return line.usage_error("--tune " + std::to_string(options.tune_hz) + " lies outside " +
                            std::to_string(tunebar.Min() * 10) + " .. " +
                            std::to_string(tunebar.Max() * 10) + " Hz at " +
                            std::to_string(receiver.state.sample_rate) + " Hz");
  }

  // isatty returns 1 only for a terminal, so redirected runs print no progress.
  ProgressLine progress(isatty(STDERR_FILENO) == 1);
  try {
    // Whole frames: the recording's time in samples of the receiver's rate.
    const std::int32_t rate = receiver.state.sample_rate;
    zerbin::DemodSpan span;
    // Seconds become whole frames at the receiver's rate. A negative length leaves span.frames at
    // its default.
    span.start_frame = zerbin::frames_of_seconds(options.start_seconds, rate);
    if (options.length_seconds >= 0) {
      span.frames = zerbin::frames_of_seconds(options.length_seconds, rate);
    }
    zerbin::demodulate_wav(receiver, options.input_path, options.output_path,
                           [&](std::int64_t done, std::int64_t total) {
                             progress.update(done, total);
                           },
                           span);
  } catch (const zerbin::AppError& error) {
    // The progress line is ended first, so the error message starts on a new line.
    progress.finish();
    return report(error.what());
  }
  progress.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zerbin::DemodCommandLine line;
  // Any status other than kRun ends the program at once with that status.
  if (const int status = line.parse(argc, argv); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  try {
    return run(line);
  } catch (const std::exception& error) {
    // Exceptions other than AppError, which run does not catch, end here as an error exit.
    return report(error.what());
  }
}
