#pragma once

// Morse from a CW channel's envelope (500 values a second): key up or
// down, the lengths of marks and gaps, the speed, and characters.
//
// Keying is found by the envelope against an adaptive threshold, not by a
// Bayesian decision: a threshold between two tracked levels (key down, key
// up) follows fading and needs no model of the sender. The channel's last
// filter is wide enough for the fastest keying; for slower senders the
// envelope is averaged over half a dit before the decision (a filter
// matched to the speed, found below: at 12 WPM it takes about a third of
// the channel's noise power). What decides the text is the timing; that
// is where the adapting goes:
//   - the key goes down above the middle between the two levels and up
//     well under it, but never within reach of the key-up noise (its
//     spread tracked with its level), so that neither the deepest fading
//     nor the noise after the signal has gone keys anything;
//   - a change of key state counts only after it has held for a third of a
//     dit, so noise spikes and dips shorter than that are ignored; a mark
//     that is too short, or whose mean stands near the threshold rather
//     than the key-down level, was noise: the gap goes on through it, and
//     only real marks move the key-down level. After a pause longer than a
//     word's gap the sender may have gone, and a mark must stand well clear
//     of the noise to count;
//   - marks shorter than two dits are dits, longer ones dahs. The dit's
//     length is the one that best explains the last runs of key down and
//     key up as one dit or three (each by its relative error, a run that
//     fits neither costing no more than a bad fit): the dits, dahs and
//     gaps of Morse are all of these but the word gaps, whatever the text
//     and the speed, so the speed follows the sender from 12 to 45 WPM,
//     fragments of marks broken up by noise or fading do not pull it
//     down, and a jitter of +-10 % changes no decision;
//   - a gap of two dits ends a character; the gap that ends a word is
//     measured against the gaps between characters as this sender makes
//     them: the unit that best explains the last gaps as 3 units (between
//     characters) or 7 (between words), so Farnsworth spacing does not
//     split every character apart.
// The first levels and speed come from the first four seconds: the stretch
// of envelope before the signal was found (start()) and what follows it;
// decoding starts when they have been learnt, from the beginning.
//
// Fixed size; nothing allocated.

#include <cstdint>

namespace zerbin {

class CwKeying {
 public:
  static constexpr std::int32_t kRate = 500;      // envelope values a second
  static constexpr std::int32_t kMaxStart = 2048;  // envelope values learnt from
  static constexpr int kMaxOutput = 64;            // characters between take_output() calls

  // What was decoded: a character's text, or " " at the end of a word.
  struct Output {
    const char* text;
    std::int64_t at;  // envelope value count when it was decided
  };

  // Starts afresh on `count` values of envelope (up to kMaxStart) from
  // before the signal was found. Until kMaxStart values have come, they are
  // kept to learn the levels and the speed from; then all are decoded.
  void start(const float* envelope, std::int32_t count);

  // Decodes more envelope.
  void process(const float* envelope, std::int32_t count);

  // Ends the character (and word) under way, as at the end of the input.
  void finish();

  // The output since the last call; at most kMaxOutput entries are kept.
  int take_output(Output* to, int room);

  // Speed from the dit's length (PARIS: a dit is 1.2 s / WPM).
  double wpm() const { return 1.2 * kRate / dit_; }
  // Key-down power over key-up power, minus one (both in the channel).
  double snr() const;
  // Envelope values since the last mark ended (or since start).
  std::int64_t quiet_for() const { return key_down_ || learning_ ? 0 : run_; }
  std::int64_t position() const { return position_; }
  bool key_down() const { return key_down_; }
  // Whether the mark level stands clearly above the key-up level.
  bool has_contrast() const { return mark_ > 1.6f * space_; }

 private:
  void learn(const float* envelope, std::int32_t count);
  void step(float value);
  float smoothed(float value);
  bool is_mark(std::int64_t length) const;
  void mark_ended(std::int64_t length);
  void gap_grows(std::int64_t length);
  void gap_ended(std::int64_t length);
  void put_out(const char* text);
  void add_run(std::int64_t length);
  static double fitted_dit(const float* runs, int n);
  void update_gap_unit();
  void end_character();

  // Levels (magnitude) and powers of key down and key up.
  // The envelope is averaged over part of a dit before the decision (a
  // filter matched to the speed: at 12 WPM it takes the noise of a channel
  // a tenth as wide); the levels' powers come from the unaveraged value in
  // the middle of that window, so the reported SNR stays the channel's.
  static constexpr int kMaxSmooth = 64;  // a power of two
  float recent_[kMaxSmooth] = {};
  double smooth_sum_ = 0.0;
  int smooth_length_ = 1;
  float centre_value_ = 0.0f;
  float mark_ = 1.0f;
  float space_ = 0.1f;
  float spread_ = 0.04f;  // the key-up level's mean deviation
  double mark_power_ = 1.0;
  double space_power_ = 0.01;
  double dit_ = 30.0;       // envelope values
  // The unit of the gaps between characters (3 units) and words (7):
  // a dit, unless the sender spaces them out (Farnsworth).
  double gap_unit_ = 30.0;
  bool raw_down_ = false;   // the threshold's verdict
  bool key_down_ = false;   // after the hold
  std::int64_t raw_run_ = 0;  // values the verdict has differed from key_down_
  std::int64_t run_ = 0;      // values in the current key state
  std::int64_t gap_before_ = 0;  // the gap before the mark under way
  double mark_sum_ = 0.0;        // the mark's values (inside it), and powers
  double mark_power_sum_ = 0.0;
  std::int64_t mark_count_ = 0;
  std::int64_t position_ = 0;
  std::uint32_t code_ = 1;
  int elements_ = 0;
  bool character_open_ = false;
  bool word_open_ = false;
  Output output_[kMaxOutput];
  float scratch_[kMaxStart];
  bool learning_ = false;
  float learned_[kMaxStart];
  float even_[kMaxStart];  // learned_ averaged a little
  std::int32_t learned_count_ = 0;
  static constexpr int kRuns = 32;
  float runs_[kRuns] = {};
  int run_count_ = 0;
  static constexpr int kGaps = 16;
  float gaps_[kGaps] = {};
  int gap_count_ = 0;
  bool first_pass_ = false;
  float first_gaps_[kGaps * 4] = {};
  int first_gap_count_ = 0;
  std::int64_t elements_seen_ = 0;
  int output_count_ = 0;
};

}  // namespace zerbin
