#pragma once

// The CW skimmer: every CW signal of the band decoded at once. The finder
// (dsp/cw_signal_finder.h) spots signals that key on and off; each gets a
// channel (dsp/cw_channel.h) and a decoder (dsp/cw_keying.h) until it has
// been quiet for 15 s. A new signal's channel starts on the last 2.5 s of
// input, kept for that, so the text it sent before it was found is not
// lost. Two channels that come within 35 Hz of each other have found one
// signal; the younger is dropped.
//
// Qt-free. set_up() allocates everything; process() and finish() allocate
// nothing. What was decoded comes out as events (take_events()).

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/cw_channel.h"
#include "dsp/cw_keying.h"
#include "dsp/cw_signal_finder.h"

namespace zerbin {

struct SkimEvent {
  enum class Kind {
    kText,     // `text` was decoded: a character, or " " at a word's end
    kEnded,    // the signal was quiet too long, or the input ended
    kDropped,  // the channel was a second one on another channel's signal
  };
  Kind kind = Kind::kText;
  std::int32_t id = 0;        // the signal's, counted from 1
  const char* text = "";      // kText only
  double offset_hz = 0.0;     // where the signal is now, from the band's centre
  double mean_offset_hz = 0.0;  // where it was on average while keyed
  double wpm = 0.0;
  double snr_db = 0.0;        // in 500 Hz
  double at_seconds = 0.0;    // input time
};

class CwSkimmer {
 public:
  static constexpr int kMaxSignals = 64;
  static constexpr int kMaxEvents = 8192;  // between take_events() calls
  static constexpr double kHistorySeconds = 2.5;
  static constexpr double kQuietSeconds = 15.0;
  static constexpr double kSameSignalHz = 35.0;
  // Quiet longer than this (seconds; longer than a word's gap at 12 WPM),
  // a signal's channel stops following its frequency.
  static constexpr double kHoldFrequencyAfter = 1.5;

  CwSkimmer();
  ~CwSkimmer();

  // False for a rate the skimmer cannot take (a multiple of 4000 Hz from
  // 8000 to 192000).
  bool set_up(std::int32_t rate);

  void process(const std::complex<float>* in, std::int64_t frames);
  // Ends every signal, as at the end of the input.
  void finish();

  // The events since the last call, oldest first; returns how many.
  int take_events(SkimEvent* to, int room);
  // Events lost because nobody took them in time.
  std::int64_t events_lost() const { return events_lost_; }
  int active_signals() const;

 private:
  struct Slot;
  void process_block(const std::complex<float>* in, std::int32_t frames);
  void start_signal(double offset_hz);
  void collect(Slot& slot);
  void end_signal(Slot& slot, SkimEvent::Kind kind);
  SkimEvent event_of(const Slot& slot, SkimEvent::Kind kind) const;
  void push(const SkimEvent& event);

  std::int32_t rate_ = 0;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unique_ptr<CwSignalFinder> finder_;
  std::vector<std::complex<float>> history_;  // a ring, its size a power of two
  std::int64_t written_ = 0;                  // input frames so far
  std::int32_t next_id_ = 1;
  std::vector<float> envelope_;
  std::vector<double> followed_;
  std::vector<SkimEvent> events_;
  int event_count_ = 0;
  std::int64_t events_lost_ = 0;
};

}  // namespace zerbin
