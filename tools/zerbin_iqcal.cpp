// zerbin-iqcal: the I/Q balance of a recording. It starts the receiver
// from ./zerbin.ini as the window program does, measures the image
// rejection of the strongest signal in the recording with the trim from
// zerbin.ini, searches the best gain and skew slider positions, and with
// --save writes them to zerbin.ini through the receiver's settings writer.

#include <sndfile.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_file.h"
#include "platform/audio/wav_check.h"
#include "platform/cli/command_line.h"
#include "platform/cli/program_exit.h"
#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "receiver/headless_window.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"
#include "receiver/trim_search.h"

namespace {

constexpr const char* kProgram = "zerbin-iqcal";

// Blocks of the recording measured: about 0.7 s at 48000 Hz.
constexpr std::int32_t kRecordingBlocks = 32;

int report(const std::string& message) { return zerbin::cli::fail(kProgram, message); }

// The recording's first frames, as many as the measurement takes, as the
// receiver reads any recording: 16-bit values by the one conversion rule.
std::vector<std::int16_t> read_start(const std::string& path, std::int32_t frames) {
  SF_INFO info{};
  std::string problem;
  zerbin::SndfilePtr file = zerbin::open_sound_input(path, info, problem);
  if (!file) throw zerbin::AppError("Cannot read " + zerbin::sound_input_label(path) + ": " + problem);
  std::vector<std::int16_t> samples(2 * static_cast<std::size_t>(frames));
  const sf_count_t got = zerbin::read_pcm16_frames(file.get(), info.format, 2, samples.data(), frames);
  samples.resize(2 * static_cast<std::size_t>(got > 0 ? got : 0));
  return samples;
}

std::string gain_text(double gain) {
  return zerbin::plain_decimal_text(gain, zerbin::decimal_separator());
}

// As the trim panel's delay label writes it: 0.1 us steps, "us" after.
std::string delay_text(std::int32_t delay) {
  return zerbin::plain_decimal_text(delay / 10.0, zerbin::decimal_separator()) + "us";
}

std::string rejection_text(const zerbin::ImageMeasurement& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%.1f dB%s",
                m.status == zerbin::ImageStatus::kBelowNoise ? "more than " : "", m.rejection_db,
                m.status == zerbin::ImageStatus::kBelowNoise ? " (image below the noise)" : "");
  return text;
}

int run(const std::string& path, bool save) {
  zerbin::HeadlessWindow window;
  zerbin::NullAudioIn audio_in;
  zerbin::NullAudioOut audio_out;
  zerbin::Receiver receiver(window, audio_in, audio_out);
  receiver.initsys();
  zerbin::ReceiverState& state = receiver.state;

  if (const std::string problem = zerbin::check_iq_file(path, state.sample_rate); !problem.empty()) {
    return report(problem);
  }
  const std::vector<std::int16_t> iq =
      read_start(path, zerbin::kTrimWarmUpFrames + kRecordingBlocks * zerbin::kTrimPoints);
  zerbin::TrimEvaluator evaluator(state.sample_rate, iq.data(),
                                  static_cast<std::int32_t>(iq.size() / 2), kRecordingBlocks);
  if (!evaluator.usable()) {
    return report("'" + path + "' is too short: it needs at least " +
                  std::to_string(zerbin::kTrimWarmUpFrames + zerbin::kTrimPoints) + " frames");
  }

  const zerbin::ImageMeasurement now = evaluator.measure(state.iq_gain, state.iq_delay);
  if (now.status == zerbin::ImageStatus::kNoSignal) {
    return report("no signal strong enough to measure the image rejection in '" + path +
                  "' (it needs one at least " + std::to_string(int(zerbin::kImageMinSnrDb)) +
                  " dB above the noise, away from the band's centre); nothing changed");
  }
  std::printf("Signal at %+.1f kHz, %.0f dB above the noise\n", now.frequency_hz / 1000.0,
              now.snr_db);
  std::printf("Image rejection with the current trim (gain %s, delay %s): %s\n",
              gain_text(state.iq_gain).c_str(), delay_text(state.iq_delay).c_str(),
              rejection_text(now).c_str());

  // The search starts where the sliders stand after start-up.
  const zerbin::TrimPositions start{window.kfbar().Position(), window.delbar().Position()};
  const zerbin::TrimLimits limits{window.kfbar().Min(), window.kfbar().Max(),
                                  window.delbar().Min(), window.delbar().Max()};
  zerbin::TrimSearch search(evaluator, start, limits);
  const zerbin::TrimSearchResult& best = search.run_to_end();
  std::printf("Best trim: gain %s, delay %s\n",
              gain_text(zerbin::gain_at_position(best.best.gain)).c_str(),
              delay_text(best.best.delay).c_str());
  std::printf("Image rejection with it: %s\n", rejection_text(best.after).c_str());

  if (save) {
    // What the two trim sliders and "SAVE" do.
    window.kfbar().SetPosition(best.best.gain);
    window.delbar().SetPosition(best.best.delay);
    state.iq_gain = zerbin::gain_at_position(best.best.gain);
    state.iq_delay = best.best.delay;
    receiver.design_trim_pair();
    receiver.save_settings();
    std::printf("Saved to %s\n", zerbin::kSettingsFileName);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zerbin::cli::CommandLine line(
      {kProgram, "[OPTION]... IN.wav",
       "Measures the image rejection of an I/Q recording (stereo, I left, Q right, at the "
       "sample rate of zerbin.ini in the current folder) with the trim of zerbin.ini, and "
       "finds the gain and skew that reject the image best."});
  line.option({"", "save", "", "write the best gain and delay to zerbin.ini", ""});
  line.positional("IN.wav", "the I/Q recording");
  if (const int status = line.parse(argc, argv); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  try {
    return run(line.positionals()[0], line.is_set("save"));
  } catch (const std::exception& error) {
    return zerbin::cli::fail(kProgram, error.what());
  }
}
