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
constexpr std::int32_t kBeginsHeld = 10;
constexpr std::int64_t kSettle = 40;  // envelope values, about half the channel filter
constexpr int kFewestGaps = 3;
// Gaps between characters are 3 units, between words 7: the boundary lies
// between them (4.6 in proportion), so that a unit guessed too long at
// first still lets most word gaps through and the unit comes down.
constexpr double kWordGap = 4.5;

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
    // The key-down level where the signal begins (it may have keyed only
    // in part of the stretch, and fading may change it by many dB within
    // the stretch): the strongest values in the half second after the
    // envelope first stands well above the noise.
    // "Well above": for as long as a short dit, over the noise by far and
    // no more than 10 dB under the stretch's strongest value.
    const float strongest_all = scratch_[count - 1];
    const float above = std::max(kBeginsOverNoise * space_, 0.3f * strongest_all);
    std::int32_t begins = 0;
    for (std::int32_t held = 0; begins < count; ++begins) {
      held = envelope[begins] > above ? held + 1 : 0;
      if (held == kBeginsHeld) break;
    }
    begins = begins == count ? 0 : begins - (kBeginsHeld - 1);
    const std::int32_t ends = std::min(count, begins + kRate / 2);
    const float strongest = *std::max_element(envelope + begins, envelope + ends);
    mark_ = std::max(0.85f * strongest, 2.0f * space_);
    mark_power_ = static_cast<double>(mark_) * mark_;

    // The first speed from the runs in this stretch.
    const float threshold = space_ + 0.5f * (mark_ - space_);
    std::int64_t length = 0;
    bool down = envelope[0] > threshold;
    bool first = true;
    for (std::int32_t k = 0; k < count; ++k) {
      const bool now = envelope[k] > threshold;
      if (now == down) {
        ++length;
        continue;
      }
      if (!first && length >= 3) add_run(length);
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

void CwKeying::step(float value) {
  ++position_;
  const float swing = mark_ - space_;
  if (!has_contrast()) {
    raw_down_ = false;
  } else if (raw_down_) {
    raw_down_ = value > space_ + 0.4f * swing;
  } else {
    raw_down_ = value > space_ + 0.6f * swing;
  }

  // Levels from the inside of marks and gaps, not their edges; the key-up
  // level only once the channel filter's ringing after a mark has died
  // down (it would hide a strong signal's noise floor).
  if (raw_down_ == key_down_ && run_ > (key_down_ ? 3 : kSettle)) {
    const double power = static_cast<double>(value) * value;
    if (key_down_) {
      mark_ += kMarkFollow * (value - mark_);
      mark_power_ += kMarkFollow * (power - mark_power_);
    } else {
      space_ += kSpaceFollow * (value - space_);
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
        gap_ended(length);
      } else {
        mark_ended(length);
      }
    }
  } else {
    raw_run_ = 0;
  }
  if (!key_down_) gap_grows(run_ - raw_run_);
}

void CwKeying::mark_ended(std::int64_t length) {
  const double l = static_cast<double>(length);
  if (l < 0.45 * dit_) return;  // a noise spike that outlasted the hold
  if (l > 6.0 * dit_) {
    // Far too long for a dah: a carrier or a stuck key; the character is lost.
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
  // Even in a text of short words (R R FB DR OM) a quarter of the gaps
  // between characters end no word: their lower quartile is 3 units.
  float sorted[kGaps];
  std::copy(gaps_, gaps_ + n, sorted);
  const int quartile = (n - 1) / 4;
  std::nth_element(sorted, sorted + quartile, sorted + n);
  gap_unit_ = std::max(0.8 * dit_, sorted[quartile] / 3.0);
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
  float sorted[kRuns];
  std::copy(runs_, runs_ + n, sorted);
  std::nth_element(sorted, sorted + n / 4, sorted + n);
  dit_ = std::clamp(dit_ + kDitFollow * (sorted[n / 4] - dit_), kMinDit, kMaxDit);
  // Until a few gaps between characters have been seen, they are taken to
  // be of the standard length.
  if (gap_count_ < kFewestGaps) gap_unit_ = dit_;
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
