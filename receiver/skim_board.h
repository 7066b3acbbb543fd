#pragma once

// What the window shows of the live skimmer: the signals heard lately,
// each with where it is, its speed, its SNR and its latest text. Unlike
// zerbin-skim's transcript it keeps only the recent text, and forgets a
// signal some time after it has ended, so that it stays small however
// long the receiver runs. Signals are listed on the transcript's terms
// (enough characters, a sender's speed, not mostly noise letters).
// Qt-free.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "receiver/skim_feed.h"

namespace zerbin {

class SkimBoard {
 public:
  // The text kept per signal, in characters (a prosign counts its signs).
  static constexpr std::size_t kRecentCharacters = 48;
  // An ended signal stays listed this long, in input time.
  static constexpr double kKeepSeconds = 30.0;

  struct Row {
    std::int32_t id = 0;
    double offset_hz = 0.0;  // from the band's centre, where it is now
    double wpm = 0.0;
    double snr_db = 0.0;
    std::string recent;  // upper case, one space between words
    bool ended = false;
  };

  void add(const SkimNote& note);
  void clear() { entries_.clear(); }

  // The signals worth listing, by frequency.
  std::vector<Row> rows() const;

 private:
  struct Entry {
    Row row;
    double last_at = 0.0;
  };
  void forget_old();

  std::map<std::int32_t, Entry> entries_;
  double now_ = 0.0;  // the latest input time heard of
};

}  // namespace zerbin
