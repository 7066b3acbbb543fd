/*
 * Opens a recording for zerbin-skim and reads it as complex samples. The constructor takes one of
 * two paths. For SigMF, the metadata gives the rate, the LO and the start time. A sound file must
 * have two channels, a readable format and a rate the skimmer takes. Any failure throws AppError.
 * read then pulls 16-bit frames through a fixed 4096-frame buffer.
 */
#include "receiver/skim_input.h"

#include <algorithm>
#include <ctime>

#include "platform/audio/sigmf_meta.h"
#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "platform/strings/string_list.h"
#include "receiver/settings_keys.h"

namespace zerbin {

namespace {

// E.g. 48000 Hz passes, and 44100 Hz fails because it is not a multiple of 4000.
bool skimmer_rate(std::int32_t rate) { return rate >= 8000 && rate <= 192000 && rate % 4000 == 0; }

std::string rate_problem(const std::string& label, std::int32_t rate) {
  return label + " is recorded at " + std::to_string(rate) +
         " Hz; the skimmer takes 8000 to 192000 Hz in steps of 4000 Hz";
}

// "2026-12-17T12:34:56Z" (fractions of a second allowed) as seconds since 1970.
std::optional<std::int64_t> parse_utc(const std::string& text) {
  std::tm t{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Any text after the seconds, such as a fraction or the Z, is left unread. Fewer than six fields
  // gives no time.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute,
                  &second) != 6) {
    return std::nullopt;
  }
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm takes the fields as UTC, not local time.
  return static_cast<std::int64_t>(timegm(&t));
}

}  // namespace

SkimInput::SkimInput(const std::string& path) : path_(path) {
  std::string problem;
  if (is_sigmf_path(path)) {
    SigmfRecording recording;
    if (const std::string error = read_sigmf_meta(path, recording); !error.empty()) {
      throw AppError(error);
    }
    if (!skimmer_rate(recording.sample_rate)) {
      throw AppError(rate_problem(sound_input_label(path), recording.sample_rate));
    }
    file_.reset(open_sigmf_samples(path, recording.sample_rate, info_, problem));
    if (!file_) throw AppError(problem);
    rate_ = recording.sample_rate;
    // A frequency of 0 leaves lo_khz_ empty, as a WAV file does.
    if (recording.frequency_hz != 0.0) lo_khz_ = recording.frequency_hz / 1000.0;
    start_utc_ = parse_utc(recording.datetime);
    return;
  }
  file_ = open_sound_input(path, info_, problem);
  if (!file_) throw AppError("Cannot read " + sound_input_label(path) + ": " + problem);
  if (info_.channels != 2) {
    throw AppError(sound_input_label(path) + " has " + std::to_string(info_.channels) +
                   " channel(s); an I/Q recording needs 2 (I left, Q right)");
  }
  if (!readable_sample_format(info_.format)) {
    throw AppError(sound_input_label(path) + " holds " + sample_format_name(info_.format) +
                   " samples; an I/Q recording needs " + kReadableSampleFormats);
  }
  if (!skimmer_rate(info_.samplerate)) throw AppError(rate_problem(sound_input_label(path), info_.samplerate));
  rate_ = info_.samplerate;
}

std::int64_t SkimInput::read(std::complex<float>* to, std::int64_t frames) {
  std::int64_t done = 0;
  while (done < frames) {
    // Chunks of 4096 frames fit block_. A chunk that comes back short means the end and stops the
    // loop.
    const sf_count_t want = std::min<std::int64_t>(frames - done, 4096);
    const sf_count_t got = read_pcm16_frames(file_.get(), info_.format, 2, block_, want);
    for (sf_count_t k = 0; k < got; ++k) {
      to[done + k] = {block_[2 * k] / 32768.0f, block_[2 * k + 1] / 32768.0f};
    }
    done += got;
    if (got < want) break;
  }
  // Checked after the loop, so a read error throws even when some frames were already converted
  // into `to`.
  if (sf_error(file_.get()) != SF_ERR_NO_ERROR) {
    throw AppError("Cannot read " + sound_input_label(path_) + ": " + sf_strerror(file_.get()));
  }
  return done;
}

double lo_khz_from_settings() {
  TStringList settings;
  settings.LoadFromFile("zerbin.ini");
  return StrToInt(settings.Values(kKeyLoQrg));
}

}  // namespace zerbin
