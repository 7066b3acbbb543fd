// zerbin-iqcal: the I/Q balance of a recording. It starts the receiver
// from ./zerbin.ini as the window program does, measures the image
// rejection of the strongest signal in the recording with the trim from
// zerbin.ini, searches the best gain and skew slider positions, and with
// --save writes them to zerbin.ini through the receiver's settings writer.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <sndfile.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/wav_check.h"
#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "receiver/headless_window.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"
#include "receiver/trim_search.h"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "zerbin-iqcal";

// Blocks of the recording measured: about 0.7 s at 48000 Hz.
constexpr std::int32_t kRecordingBlocks = 32;

int report(const std::string& message) {
  std::cerr << kProgram << ": " << zerbin::error_display_text(message) << "\n";
  return kExitError;
}

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// The recording's first frames, as many as the measurement takes.
std::vector<std::int16_t> read_start(const std::string& path, std::int32_t frames) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) throw zerbin::AppError("Cannot read '" + path + "': " + sf_strerror(nullptr));
  std::vector<std::int16_t> samples(2 * static_cast<std::size_t>(frames));
  const sf_count_t got = sf_readf_short(file.get(), samples.data(), frames);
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
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(kProgram);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Measures the image rejection of an I/Q recording (stereo 16-bit WAV, I left,\n"
      "Q right, at the sample rate of zerbin.ini) with the trim of zerbin.ini,\n"
      "and finds the gain and skew that reject the image best.");
  parser.addHelpOption();
  parser.addOption({"save", "Write the best gain and delay to zerbin.ini."});
  parser.addPositionalArgument("IN.wav", "The I/Q recording.");
  if (!parser.parse(QCoreApplication::arguments())) {
    std::cerr << kProgram << ": " << parser.errorText().toStdString() << "\n\n"
              << parser.helpText().toStdString();
    return kExitUsage;
  }
  if (parser.isSet("help")) {
    std::cout << parser.helpText().toStdString();
    return 0;
  }
  const QStringList inputs = parser.positionalArguments();
  if (inputs.size() != 1) {
    std::cerr << kProgram << ": "
              << (inputs.isEmpty() ? "no recording given" : "only one recording at a time")
              << "\n\n"
              << parser.helpText().toStdString();
    return kExitUsage;
  }
  try {
    return run(inputs.front().toStdString(), parser.isSet("save"));
  } catch (const std::exception& error) {
    return report(error.what());
  }
}
