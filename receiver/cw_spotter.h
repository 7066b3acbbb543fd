#pragma once

// Spots from the skimmer's words: a callsign heard calling CQ or signing
// ("CQ CQ DE DL1ABC DL1ABC K", "TEST DL1ABC", "TU DE DL1ABC"), as a line a
// DX cluster sends:
//   DX de ZERBIN-#:  7023.4  DL1ABC       CW 18 dB 24 WPM CQ             1234Z
// A call is spotted when it has come twice from one signal and once at
// least after DE, CQ or TEST: a word of noise may look like a call, but
// seldom twice, and seldom after DE. Each call is spotted once per signal,
// and again only after ten minutes on the same frequency.

#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "receiver/skim_transcript.h"

namespace zerbin {

// Whether the word has the form of an amateur callsign: a prefix of one
// to three letters and digits with a letter among them, a digit, a suffix
// of one to four letters; a portable prefix or suffix after "/" allowed.
bool looks_like_callsign(const std::string& word);

struct Spot {
  std::string call;
  double frequency_khz = 0.0;
  double snr_db = 0.0;
  double wpm = 0.0;
  bool cq = false;       // calling CQ (or TEST); else signing (DE)
  double at_seconds = 0.0;  // input time
};

class CwSpotter {
 public:
  static constexpr double kRespotSeconds = 600.0;

  explicit CwSpotter(double lo_khz) : lo_khz_(lo_khz) {}

  // Takes a decoded word; returns the spot it completed, if any.
  std::optional<Spot> add(const SkimWord& word);
  // The signal has ended: its words are forgotten.
  void forget(std::int32_t id) { heard_.erase(id); }

 private:
  struct Heard {
    std::deque<std::string> words;  // the signal's last words
    std::map<std::string, int> seen;
    std::map<std::string, bool> spotted;
  };
  double lo_khz_;
  std::map<std::int32_t, Heard> heard_;
  // When each call was last spotted, and where.
  std::map<std::string, std::pair<double, double>> last_spot_;
};

// The DX-cluster line (no line end). `utc` is the time of the spot.
std::string spot_line(const Spot& spot, const std::string& spotter, std::time_t utc);

}  // namespace zerbin
