#include "dsp/cw_keying.h"

#include <algorithm>
#include <cmath>

#include "dsp/morse_code.h"

namespace zerbin {

namespace {

// 12 WPM is 50 envelope values a dit, 45 WPM 13; a little room either side.
constexpr double kMinDit = 10.0;
constexpr double kMaxDit = 70.0;
constexpr float kMarkFollow = 0.01f;    // 0.2 s of key-down
constexpr float kSpaceFollow = 0.004f;  // 0.5 s of key-up
constexpr double kDitFollow = 0.3;
constexpr int kFewestRuns = 6;
constexpr float kBeginsOverNoise = 5.0f;
// The key-up noise's mean deviation, over its mean, before averaging.
constexpr float kFirstSpread = 0.42f;
constexpr std::int32_t kBeginsHeld = 10;
constexpr std::int64_t kSettle = 40;  // envelope values, about half the channel filter
constexpr int kFewestGaps = 3;
// Gaps between characters are 3 units, between words 7: the boundary lies
// between them (4.6 in proportion), so that a unit guessed too long at
// first still lets most word gaps through and the unit comes down.
constexpr double kWordGap = 4.5;
// The averaging window in dits: long enough to take most of the noise,
// short enough to leave a dit a flat top under jitter (a box shorter than
// a mark keeps the mark's length where it crosses half its height).
constexpr double kSmoothDits = 0.5;
// The key goes down above the middle between the levels, and comes up
// again only well under it (a mark's noise does not break it up); but
// neither within reach of the key-up noise (in mean deviations of the
// averaged envelope): after the signal has gone, or in the deepest fading,
// the noise alone keys nothing.
constexpr float kGoesDown = 0.5f;
// A mark's mean level stands this far up from the key-up level to the key-down one.
constexpr float kMarkStandsOver = 0.45f;
constexpr double kPauseUnits = 10.0;
constexpr float kAfterPauseOverNoise = 5.0f;
constexpr float kStaysDown = 0.35f;
constexpr float kGoesOverNoise = 2.5f;
constexpr float kStaysOverNoise = 1.5f;
constexpr std::int32_t kLearnSmooth = 5;
// A run this far (relative) from one dit and from three fits neither.
constexpr double kWorstFit = 0.35;
// The unit of the gaps between characters and words, in dits: from the
// standard spacing to Farnsworth's of 9 WPM with characters at 25.
constexpr double kLeastGapUnit = 0.8;
constexpr double kMostGapUnit = 6.0;
constexpr double kSpacingPrior = 0.002;

}  // namespace

void CwKeying::start(const float* envelope, std::int32_t count) {
  *this = CwKeying();
  learning_ = true;
  process(envelope, count);
}

void CwKeying::learn(const float* envelope, std::int32_t count) {
  learning_ = false;
  if (count >= 16) {
    std::copy(envelope, envelope + count, scratch_);
    std::sort(scratch_, scratch_ + count);
    double low = 0.0;
    double low_power = 0.0;
    for (std::int32_t k = 0; k < count / 2; ++k) {
      low += scratch_[k];
      low_power += static_cast<double>(scratch_[k]) * scratch_[k];
    }
    space_ = static_cast<float>(low / (count / 2));
    space_power_ = low_power / (count / 2);
    spread_ = kFirstSpread * space_;
    // The key-down level where the signal begins (it may have keyed only
    // in part of the stretch, and fading may change it by many dB within
    // the stretch): the strongest values in the half second after the
    // envelope first stands well above the noise.
    // "Well above": for as long as a short dit, over the noise by far and
    // no more than 10 dB under the stretch's strongest value.
    // Over a short box (a fast dit's length), so that single noise peaks
    // neither set the levels nor break marks into fragments.
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t from = std::max(0, k - kLearnSmooth / 2);
      const std::int32_t to = std::min(count, from + kLearnSmooth);
      double sum = 0.0;
      for (std::int32_t j = from; j < to; ++j) sum += envelope[j];
      even_[k] = static_cast<float>(sum / (to - from));
    }
    const float strongest_all = *std::max_element(even_, even_ + count);
    const float above = std::max(kBeginsOverNoise * space_, 0.3f * strongest_all);
    std::int32_t begins = 0;
    for (std::int32_t held = 0; begins < count; ++begins) {
      held = even_[begins] > above ? held + 1 : 0;
      if (held == kBeginsHeld) break;
    }
    begins = begins == count ? 0 : begins - (kBeginsHeld - 1);
    const std::int32_t ends = std::min(count, begins + kRate / 2);
    // Of these, the mean of those nearer the strongest than the noise: the
    // strongest alone stands on the noise's peaks, far over a faint mark.
    const float strongest = *std::max_element(even_ + begins, even_ + ends);
    const float upper = space_ + 0.5f * (strongest - space_);
    double sum = 0.0;
    std::int32_t n = 0;
    for (std::int32_t k = begins; k < ends; ++k) {
      if (even_[k] > upper) {
        sum += even_[k];
        ++n;
      }
    }
    mark_ = std::max(static_cast<float>(sum / std::max(n, 1)), 2.0f * space_);
    mark_power_ = static_cast<double>(mark_) * mark_;

    // The first speed from the runs in this stretch.
    const float threshold = space_ + 0.5f * (mark_ - space_);
    std::int64_t length = 0;
    bool down = even_[0] > threshold;
    bool first = true;
    for (std::int32_t k = 0; k < count; ++k) {
      const bool now = even_[k] > threshold;
      if (now == down) {
        ++length;
        continue;
      }
      if (!first && length >= kMinDit / 2) add_run(length);
      first = false;
      down = now;
      length = 1;
    }
  }
  // Twice: once to learn the speed, then again from the start with it, so
  // that the first characters are read at the right speed too.
  const CwKeying fresh = *this;
  first_pass_ = true;
  process(envelope, count);
  first_pass_ = false;
  // The gaps between characters, told from those inside them by the speed
  // learnt at the end rather than the guess the pass began with.
  gap_count_ = 0;
  gap_unit_ = dit_;
  for (int g = 0; g < first_gap_count_; ++g) {
    if (first_gaps_[g] >= 2.0 * dit_) gaps_[gap_count_++ % kGaps] = first_gaps_[g];
  }
  update_gap_unit();
  CwKeying learnt = fresh;
  learnt.dit_ = dit_;
  learnt.gap_unit_ = gap_unit_;
  // The noise stays as it was, and its spread is now known at the
  // averaging the speed asks for; the key-down level is taken again from
  // where the signal begins (fading moves it).
  learnt.space_ = space_;
  learnt.space_power_ = space_power_;
  learnt.spread_ = spread_;
  std::copy(runs_, runs_ + kRuns, learnt.runs_);
  learnt.run_count_ = run_count_;
  std::copy(gaps_, gaps_ + kGaps, learnt.gaps_);
  learnt.gap_count_ = gap_count_;
  *this = learnt;
  process(envelope, count);
}

void CwKeying::process(const float* envelope, std::int32_t count) {
  if (learning_) {
    const std::int32_t n = std::min(count, kMaxStart - learned_count_);
    std::copy(envelope, envelope + n, learned_ + learned_count_);
    learned_count_ += n;
    envelope += n;
    count -= n;
    if (learned_count_ < kMaxStart) return;
    learn(learned_, learned_count_);
  }
  for (std::int32_t k = 0; k < count; ++k) step(envelope[k]);
}

float CwKeying::smoothed(float value) {
  constexpr int kMask = kMaxSmooth - 1;
  const int length = static_cast<int>(std::clamp<long>(std::lround(kSmoothDits * dit_), 1, kMaxSmooth - 1));
  const int at = static_cast<int>(position_ & kMask);
  const float leaving = recent_[(at - smooth_length_ + kMaxSmooth) & kMask];
  recent_[at] = value;
  if (length != smooth_length_ || at == 0) {
    // A new length, or a whole turn of the ring: summed afresh, so that
    // rounding does not build up in the running sum.
    smooth_length_ = length;
    smooth_sum_ = 0.0;
    for (int k = 0; k < length; ++k) smooth_sum_ += recent_[(at - k + kMaxSmooth) & kMask];
  } else {
    smooth_sum_ += static_cast<double>(value) - leaving;
  }
  centre_value_ = recent_[(at - smooth_length_ / 2 + kMaxSmooth) & kMask];
  return static_cast<float>(smooth_sum_ / smooth_length_);
}

void CwKeying::step(float raw) {
  const float value = smoothed(raw);
  ++position_;
  const float swing = mark_ - space_;
  if (!has_contrast()) {
    raw_down_ = false;
  } else if (raw_down_) {
    raw_down_ = value > space_ + std::max(kStaysDown * swing, kStaysOverNoise * spread_);
  } else {
    raw_down_ = value > space_ + std::max(kGoesDown * swing, kGoesOverNoise * spread_);
  }

  // Levels from the inside of marks and gaps, not their edges; the key-up
  // level only once the channel filter's ringing after a mark has died
  // down (it would hide a strong signal's noise floor).
  if (raw_down_ == key_down_ && run_ > (key_down_ ? 3 : kSettle)) {
    const double power = static_cast<double>(centre_value_) * centre_value_;
    if (key_down_) {
      // Counted once the mark is known to be one (mark_ended()).
      mark_sum_ += value;
      mark_power_sum_ += power;
      ++mark_count_;
    } else if (value < space_ + kGoesDown * swing) {
      // (A mark too faded to key, kept out of the key-up level.)
      space_ += kSpaceFollow * (value - space_);
      spread_ += kSpaceFollow * (std::abs(value - space_) - spread_);
      space_power_ += kSpaceFollow * (power - space_power_);
    }
  }

  ++run_;
  const std::int64_t hold = std::max<std::int64_t>(2, std::lround(dit_ / 3.0));
  if (raw_down_ != key_down_) {
    if (++raw_run_ >= hold) {
      const std::int64_t length = run_ - raw_run_;
      key_down_ = raw_down_;
      run_ = raw_run_;
      raw_run_ = 0;
      if (key_down_) {
        gap_before_ = length;
        mark_sum_ = 0.0;
        mark_power_sum_ = 0.0;
        mark_count_ = 0;
      } else if (is_mark(length)) {
        gap_ended(gap_before_);
        mark_ended(length);
      } else {
        // Noise: the gap goes on as if it had not keyed.
        run_ += gap_before_ + length;
      }
    }
  } else {
    raw_run_ = 0;
  }
  if (!key_down_) gap_grows(run_ - raw_run_);
}

bool CwKeying::is_mark(std::int64_t length) const {
  // A noise spike that outlasted the hold is short; noise that keyed where
  // the signal has faded or gone stays near the threshold, while a mark
  // stands, on average, near the key-down level.
  if (static_cast<double>(length) < 0.45 * dit_) return false;
  if (mark_count_ == 0) return true;
  const double mean = mark_sum_ / mark_count_;
  // After a pause longer than a word's gap, the sender may have gone: a
  // first mark then has to stand well clear of the noise.
  const bool after_pause = static_cast<double>(gap_before_) > kPauseUnits * gap_unit_;
  return mean > space_ + kMarkStandsOver * (mark_ - space_) &&
         (!after_pause || mean > space_ + kAfterPauseOverNoise * spread_);
}

void CwKeying::mark_ended(std::int64_t length) {
  const double l = static_cast<double>(length);
  if (mark_count_ > 0) {
    // Its level, as mark_count_ steps of following would have taken it.
    const double follow = 1.0 - std::pow(1.0 - kMarkFollow, mark_count_);
    mark_ += static_cast<float>(follow * (mark_sum_ / mark_count_ - mark_));
    mark_power_ += follow * (mark_power_sum_ / mark_count_ - mark_power_);
  }
  if (l > 6.0 * dit_) {
    // Far too long for a dah: a carrier or a stuck key; the character is
    // lost. Unless it could be a dah of a slower sender than the speed
    // guessed: the speed is fitted to it too, and comes right.
    if (l < 3.6 * kMaxDit) add_run(length);
    code_ = 0;
    elements_ = kMorseMaxElements + 1;
    character_open_ = true;
    return;
  }
  add_run(length);
  ++elements_seen_;
  const bool dah = l > 2.0 * dit_;
  code_ = morse_append(code_, dah);
  ++elements_;
  character_open_ = true;
}

void CwKeying::gap_grows(std::int64_t length) {
  const double l = static_cast<double>(length);
  if (character_open_ && l >= 2.0 * dit_) end_character();
  if (word_open_ && l >= kWordGap * gap_unit_) {
    put_out(" ");
    word_open_ = false;
  }
}

void CwKeying::gap_ended(std::int64_t length) {
  const double l = static_cast<double>(length);
  // The quiet before the first mark is no gap of this sender's.
  if (elements_seen_ == 0) return;
  if (l < 2.0 * kRate) add_run(length);
  if (first_pass_ && l < 2.0 * kRate && first_gap_count_ < kGaps * 4) {
    first_gaps_[first_gap_count_++] = static_cast<float>(length);
  }
  if (l < 2.0 * dit_) return;
  // A pause between overs (seconds) says nothing of the spacing.
  if (l > 12.0 * gap_unit_ && l > 2.0 * kRate) return;
  gaps_[gap_count_ % kGaps] = static_cast<float>(length);
  ++gap_count_;
  update_gap_unit();
}

void CwKeying::update_gap_unit() {
  const int n = std::min(gap_count_, kGaps);
  if (n < kFewestGaps) return;
  // Each gap between characters is 3 units, each between words 7: the unit
  // that explains the gaps best, as the dit is fitted to the runs. Gaps
  // all of one kind fit a unit 7/3 too long as well as the right one (a
  // text of short words, R R FB DR OM, begins with word gaps only), so a
  // unit away from the dit costs a little: the sender's spacing is taken
  // to be the standard one unless both kinds of gap say otherwise.
  double best = dit_;
  double best_cost = 1e300;
  for (double unit = kLeastGapUnit * dit_; unit <= kMostGapUnit * dit_; unit += 0.05 * dit_) {
    double cost = 0.0;
    for (int k = 0; k < n; ++k) {
      const double three = std::abs(gaps_[k] - 3.0 * unit) / (3.0 * unit);
      const double seven = std::abs(gaps_[k] - 7.0 * unit) / (7.0 * unit);
      const double error = std::min({three, seven, kWorstFit});
      cost += error * error;
    }
    const double away = unit / dit_ - 1.0;
    cost += n * kSpacingPrior * away * away;
    if (cost < best_cost) {
      best_cost = cost;
      best = unit;
    }
  }
  gap_unit_ = best;
}

void CwKeying::end_character() {
  const char* text = elements_ <= kMorseMaxElements ? morse_text(code_) : nullptr;
  if (text) {
    put_out(text);
    word_open_ = true;
  }
  code_ = kMorseEmpty;
  elements_ = 0;
  character_open_ = false;
}

void CwKeying::finish() {
  if (learning_) learn(learned_, learned_count_);
  if (character_open_) end_character();
  word_open_ = false;
}

void CwKeying::add_run(std::int64_t length) {
  runs_[run_count_ % kRuns] = static_cast<float>(length);
  ++run_count_;
  const int n = std::min(run_count_, kRuns);
  if (n < kFewestRuns) return;
  dit_ = std::clamp(dit_ + kDitFollow * (fitted_dit(runs_, n) - dit_), kMinDit, kMaxDit);
  // Until a few gaps between characters have been seen, they are taken to
  // be of the standard length.
  if (gap_count_ < kFewestGaps) gap_unit_ = dit_;
}

double CwKeying::fitted_dit(const float* runs, int n) {
  // Each run is one dit or three (a dit or a dah, the gap inside a
  // character or between characters); the dit that explains most runs
  // best, each by its error relative to its length, and a run that fits
  // neither (a word's gap, a fragment of a mark broken by noise) costing
  // no more than a bad fit. A dit three times too long, or too short,
  // explains only the dahs, or only the dits: the right one explains both.
  double best = kMinDit;
  double best_cost = 1e300;
  for (double dit = kMinDit; dit <= kMaxDit; dit += 1.0) {
    double cost = 0.0;
    for (int k = 0; k < n; ++k) {
      const double one = std::abs(runs[k] - dit) / dit;
      const double three = std::abs(runs[k] - 3.0 * dit) / (3.0 * dit);
      const double error = std::min({one, three, kWorstFit});
      cost += error * error;
    }
    if (cost < best_cost) {
      best_cost = cost;
      best = dit;
    }
  }
  // Then the mean of what fits, to less than the scan's step.
  double sum = 0.0;
  int fits = 0;
  for (int k = 0; k < n; ++k) {
    const double one = std::abs(runs[k] - best) / best;
    const double three = std::abs(runs[k] - 3.0 * best) / (3.0 * best);
    if (std::min(one, three) >= kWorstFit) continue;
    sum += one < three ? runs[k] : runs[k] / 3.0;
    ++fits;
  }
  return fits > 0 ? sum / fits : best;
}

void CwKeying::put_out(const char* text) {
  if (output_count_ < kMaxOutput) output_[output_count_++] = {text, position_};
}

int CwKeying::take_output(Output* to, int room) {
  const int n = std::min(room, output_count_);
  std::copy(output_, output_ + n, to);
  std::copy(output_ + n, output_ + output_count_, output_);
  output_count_ -= n;
  return n;
}

double CwKeying::snr() const {
  return std::max(0.0, mark_power_ - space_power_) / std::max(space_power_, 1e-30);
}

}  // namespace zerbin
