// zerbin-iqcal: the I/Q balance of a recording. It starts the receiver
// from ./zerbin.ini as the window program does, measures the image
// rejection of the strongest signal in the recording with the trim from
// zerbin.ini, searches the best gain and skew slider positions, and with
// --save writes them to zerbin.ini through the receiver's settings writer.
// With --correct it fits the full I/Q correction (dsp/iq_correction_fit.h)
// to every signal in the recording, after the trim of zerbin.ini, and
// stores it in the user's preferences for the LO's band.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "dsp/iq_correction_fit.h"
#include "platform/audio/sound_file.h"
#include "platform/audio/wav_check.h"
#include "platform/cli/command_line.h"
#include "platform/cli/program_exit.h"
#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "receiver/headless_window.h"
#include "receiver/input_trim_stage.h"
#include "receiver/iq_correction_store.h"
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

// How much of a recording --correct fits to, and how often it fits again
// on its own corrected signal.
constexpr double kCorrectSeconds = 10.0;
constexpr int kCorrectRounds = 16;

// The recording as the correction stage sees it: through the receiver's
// own input stage, with the gain and trim pair of zerbin.ini.
void trimmed_signal(const zerbin::Receiver& receiver, const std::vector<std::int16_t>& iq,
                    std::vector<double>& i, std::vector<double>& q) {
  zerbin::FilterArray line_i{}, line_q{};
  zerbin::InputTrimStage trim(receiver.state, receiver.del_i_coef, line_i, receiver.del_q_coef,
                              line_q);
  const std::int64_t frames = static_cast<std::int64_t>(iq.size() / 2);
  i.resize(frames);
  q.resize(frames);
  std::vector<std::uint8_t> bytes(4 * zerbin::kBlockFrames);
  for (std::int64_t start = 0; start < frames; start += zerbin::kBlockFrames) {
    const auto m = static_cast<std::int32_t>(std::min<std::int64_t>(zerbin::kBlockFrames, frames - start));
    for (std::int32_t j = 0; j < 2 * m; ++j) {
      const auto v = static_cast<std::uint16_t>(iq[2 * start + j]);
      bytes[2 * j] = static_cast<std::uint8_t>(v & 0xff);
      bytes[2 * j + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    const zerbin::IqBlock out = trim.process(bytes.data(), m);
    std::copy(out.i, out.i + m, i.begin() + start);
    std::copy(out.q, out.q + m, q.begin() + start);
  }
}

std::string db_cell(double db) {
  char text[32];
  if (std::isnan(db)) return "     -";
  if (std::isinf(db)) return "  >120";
  std::snprintf(text, sizeof text, "%6.1f", db);
  return text;
}

int correct(const std::string& path) {
  zerbin::HeadlessWindow window;
  zerbin::NullAudioIn audio_in;
  zerbin::NullAudioOut audio_out;
  zerbin::Receiver receiver(window, audio_in, audio_out);
  receiver.initsys();
  const std::int32_t rate = receiver.state.sample_rate;
  if (const std::string problem = zerbin::check_iq_file(path, rate); !problem.empty()) {
    return report(problem);
  }
  const std::vector<std::int16_t> iq =
      read_start(path, static_cast<std::int32_t>(kCorrectSeconds * rate));
  std::vector<double> i, q;
  trimmed_signal(receiver, iq, i, q);
  if (i.size() < static_cast<std::size_t>(zerbin::kIqCorrectionTaps + zerbin::kIqFitPoints)) {
    return report("'" + path + "' is too short: it needs at least " +
                  std::to_string(zerbin::kIqCorrectionTaps + zerbin::kIqFitPoints) + " frames");
  }

  const zerbin::IqCorrectionFit fit = zerbin::fit_iq_correction(rate, i, q, kCorrectRounds);
  const zerbin::IqCorrectionTaps& taps = fit.taps;
  const zerbin::IqImageStatistics& before = fit.before;
  const zerbin::IqImageStatistics& now = fit.after;
  // Noise alone (nothing 40 dB above the band's typical bin) says nothing
  // of the image: what the fit made of it is not stored.
  if (std::isnan(before.rejection_db(-rate / 2.0, rate / 2.0)) ||
      taps == zerbin::IqCorrectionTaps{}) {
    return report("no signal strong enough to fit a correction in '" + path +
                  "' (it needs a sweep, or carriers 40 dB above the noise); nothing stored");
  }

  std::printf("Image rejection against offset (signal over image, dB), with the trim of %s:\n",
              zerbin::kSettingsFileName);
  std::printf("  offset kHz  before   after\n");
  const int last = static_cast<int>(0.45 * rate / 1000.0);
  for (int k = -last; k <= last; ++k) {
    if (k == 0) continue;
    const double from = (k - 0.5) * 1000.0, to = (k + 0.5) * 1000.0;
    const double b = before.rejection_db(from, to), a = now.rejection_db(from, to);
    if (std::isnan(b) && std::isnan(a)) continue;
    std::printf("  %+10.1f  %s  %s\n", k * 1.0, db_cell(b).c_str(), db_cell(a).c_str());
  }

  std::string problem;
  const auto settings = zerbin::open_iq_correction_settings();
  if (!zerbin::save_iq_correction(*settings, rate, receiver.state.lo_qrg, taps, problem)) {
    return report(problem);
  }
  std::printf("Stored the correction for the %s band at %d Hz in %s\n",
              zerbin::iq_correction_band(receiver.state.lo_qrg).c_str(), rate,
              settings->fileName().toStdString().c_str());
  return 0;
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
  line.option({"", "correct", "",
               "instead: fit the full I/Q correction (gain, phase and how they change with "
               "the offset) to the signals in the first 10 s of IN.wav (a sweep from "
               "zerbin-iqgen --sweep, or carriers and stations whose mirror offsets are "
               "free), after the trim of zerbin.ini; print "
               "the image rejection against offset before and after, and store it in the "
               "user's preferences for this sample rate and the band of the LO in zerbin.ini",
               ""});
  line.positional("IN.wav", "the I/Q recording");
  if (const int status = line.parse(argc, argv); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  try {
    if (line.is_set("correct")) {
      if (line.is_set("save")) return line.usage_error("--correct and --save go separately");
      return correct(line.positionals()[0]);
    }
    return run(line.positionals()[0], line.is_set("save"));
  } catch (const std::exception& error) {
    return zerbin::cli::fail(kProgram, error.what());
  }
}
