#pragma once

// What zerbin-skim makes of the skimmer's events: each signal's whole
// text (upper case, one space between words), its words as they complete,
// and the summary line per signal at the end of the input:
//   offset Hz (signed) TAB frequency kHz (3 decimals) TAB WPM TAB
//   SNR dB in 500 Hz TAB text

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "receiver/cw_skimmer.h"

namespace zerbin {

struct SkimSignal {
  std::int32_t id = 0;
  double offset_hz = 0.0;  // mean while keyed
  double wpm = 0.0;
  double snr_db = 0.0;
  std::string text;
  bool ended = false;
};

// A word that has just been completed, and where its signal is.
struct SkimWord {
  std::int32_t id = 0;
  double offset_hz = 0.0;
  std::string word;
  SkimEvent event;  // the event that completed it
};

class SkimTranscript {
 public:
  // A signal is reported once it has decoded this many characters; fewer
  // are most likely noise that keyed a channel for a moment.
  static constexpr std::size_t kMinCharacters = 4;
  // Beyond these the decoder's speed stands at its limits: it has been
  // keying on noise or on a voice, not on a sender.
  static constexpr double kMinWpm = 10.0;
  static constexpr double kMaxWpm = 50.0;
  // Noise keyed through a channel reads as short characters: E I S H T.
  // A text made of little else is not reported.
  static constexpr double kMostNoiseLetters = 0.7;

  // Whether a signal with this text so far and speed is worth reporting
  // (the limits above).
  static bool worth_reporting(const std::string& text, double wpm);

  // Takes one event; returns the word it completed, if any.
  std::optional<SkimWord> add(const SkimEvent& event);

  // The signals worth reporting, by frequency.
  std::vector<SkimSignal> decoded() const;

  // The summary line (no line end) with the LO in kHz.
  static std::string line(const SkimSignal& signal, double lo_khz);

 private:
  struct Open {
    SkimSignal signal;
    std::string word;
  };
  std::map<std::int32_t, Open> open_;
};

}  // namespace zerbin
