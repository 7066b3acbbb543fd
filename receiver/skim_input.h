#pragma once

// The recording zerbin-skim reads: an I/Q WAV file (or RF64, FLAC; "-" for
// standard input) or a SigMF recording, at any rate the skimmer takes, with
// what it says of the radio's LO and its start time.

#include <complex>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio/sound_file.h"

namespace zerbin {

class SkimInput {
 public:
  // Opens the recording; throws AppError with a message for the user.
  explicit SkimInput(const std::string& path);

  std::int32_t rate() const { return rate_; }
  // The LO the SigMF metadata gives, in kHz (none for WAV, or 0 Hz).
  std::optional<double> lo_khz() const { return lo_khz_; }
  // The UTC time of the first sample (SigMF core:datetime), if given.
  std::optional<std::int64_t> start_utc() const { return start_utc_; }

  // Reads up to `frames` frames as complex values (full scale 1.0);
  // returns how many (0 at the end). Throws AppError on a read error.
  std::int64_t read(std::complex<float>* to, std::int64_t frames);

 private:
  std::string path_;
  SF_INFO info_{};
  SndfilePtr file_;
  std::int32_t rate_ = 0;
  std::optional<double> lo_khz_;
  std::optional<std::int64_t> start_utc_;
  std::int16_t block_[2 * 4096];
};

// The LO in kHz from LO_QRG of ./zerbin.ini; throws AppError with the
// settings file's own message when it cannot be read.
double lo_khz_from_settings();

}  // namespace zerbin
