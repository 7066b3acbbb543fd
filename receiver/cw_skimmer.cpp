/*
 * Finds CW signals in a complex input stream, decodes each one in a slot of its own, and queues
 * the results as events. process splits the input into blocks. Each block is written into a ring
 * history and run through every active slot's channel and keying. Quiet slots and duplicate slots
 * are then ended, and the block goes to the signal finder, which starts new slots. A new slot
 * replays the kept history so that its decoding begins before the moment it was found.
 */
#include "receiver/cw_skimmer.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

// A slot is reused: start_signal resets its fields and end_signal marks it inactive again.
struct CwSkimmer::Slot {
  bool active = false;
  std::int32_t id = 0;
  std::int64_t started = 0;  // input frame the channel started at
  CwChannel channel;
  CwKeying keying;
  double keyed_offset_sum = 0.0;  // offset times envelope values keyed down
  // The number of frames keyed down; it divides the sum into a mean offset in event_of.
  double keyed_count = 0.0;
  std::int64_t characters = 0;
};

CwSkimmer::CwSkimmer() = default;
CwSkimmer::~CwSkimmer() = default;

bool CwSkimmer::set_up(std::int32_t rate) {
  finder_ = std::make_unique<CwSignalFinder>();
  // A failure of the finder or of any slot's channel returns false before the history and the
  // queues are sized.
  if (!finder_->set_up(rate)) return false;
  slots_.clear();
  for (int s = 0; s < kMaxSignals; ++s) {
    slots_.push_back(std::make_unique<Slot>());
    if (!slots_.back()->channel.set_up(rate)) return false;
  }
  rate_ = rate;
  std::size_t size = 1;
  while (size < static_cast<std::size_t>(kHistorySeconds * rate) + CwChannel::kMaxBlock) size *= 2;
  history_.assign(size, {0.0f, 0.0f});
  written_ = 0;
  next_id_ = 1;
  // One envelope buffer is shared by all slots: each channel fills it in turn, and that slot's
  // keying reads it at once.
  envelope_.assign(CwKeying::kMaxStart, 0.0f);
  followed_.assign(kMaxSignals, 0.0);
  events_.assign(kMaxEvents, SkimEvent{});
  event_count_ = 0;
  events_lost_ = 0;
  return true;
}

int CwSkimmer::active_signals() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                        [](const auto& s) { return s->active; }));
}

void CwSkimmer::process(const std::complex<float>* in, std::int64_t frames) {
  while (frames > 0) {
    // Blocks are at most CwChannel::kMaxBlock frames long.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(frames, CwChannel::kMaxBlock));
    process_block(in, n);
    in += n;
    frames -= n;
  }
}

void CwSkimmer::process_block(const std::complex<float>* in, std::int32_t frames) {
  const std::size_t mask = history_.size() - 1;
  for (std::int32_t n = 0; n < frames; ++n) {
    // written_ counts every frame ever written, and the mask turns it into a ring index.
    history_[static_cast<std::size_t>(written_ + n) & mask] = in[n];
  }
  written_ += frames;

  int followed = 0;
  for (auto& s : slots_) {
    Slot& slot = *s;
    if (!slot.active) continue;
    // A signal that has stopped keying keeps its channel where it was.
    slot.channel.set_following(slot.keying.quiet_for() < kHoldFrequencyAfter * CwKeying::kRate);
    const std::int32_t count = slot.channel.process(in, frames, envelope_.data());
    slot.keying.process(envelope_.data(), count);
    if (slot.keying.key_down()) {
      // The offset is weighted by the envelope values of each keyed-down block, so the mean
      // favours time spent keyed down.
      slot.keyed_offset_sum += slot.channel.offset_hz() * count;
      slot.keyed_count += count;
    }
    collect(slot);
    if (slot.keying.quiet_for() > kQuietSeconds * CwKeying::kRate) {
      end_signal(slot, SkimEvent::Kind::kEnded);
      continue;
    }
    // Only slots that survive the quiet check reach the finder's list of followed offsets.
    followed_[followed++] = slot.channel.offset_hz();
  }
  // Two channels on one signal: the younger goes.
  for (auto& a : slots_) {
    if (!a->active) continue;
    for (auto& b : slots_) {
      // Of each pair closer than kSameSignalHz, the one with the larger id, which started later,
      // is ended. The followed list was filled before this loop, so a slot dropped here is still
      // passed to the finder for this block.
      if (!b->active || b->id <= a->id) continue;
      if (std::abs(a->channel.offset_hz() - b->channel.offset_hz()) < kSameSignalHz) {
        end_signal(*b, SkimEvent::Kind::kDropped);
      }
    }
  }
  finder_->set_followed(followed_.data(), followed);
  // The finder's callback starts one slot for each offset it found.
  finder_->push(in, frames, [this](const CwSignalFinder::Found* found, int count) {
    for (int f = 0; f < count; ++f) start_signal(found[f].offset_hz);
  });
}

void CwSkimmer::start_signal(double offset_hz) {
  for (const auto& s : slots_) {
    // An offset near an active channel is ignored, and so is any offset found when no slot is
    // free.
    if (s->active && std::abs(s->channel.offset_hz() - offset_hz) < kSameSignalHz) return;
  }
  const auto free = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->active; });
  if (free == slots_.end()) return;
  Slot& slot = **free;
  slot.active = true;
  slot.id = next_id_++;
  slot.keyed_offset_sum = 0.0;
  slot.keyed_count = 0.0;
  slot.characters = 0;
  slot.keying = CwKeying();
  slot.channel.start(offset_hz);

  // The channel runs over the input kept from before the signal was found.
  const std::size_t mask = history_.size() - 1;
  // At most kHistorySeconds of input is replayed, and less near the start of the stream.
  const auto kept = std::min<std::int64_t>(written_, static_cast<std::int64_t>(kHistorySeconds * rate_));
  slot.started = written_ - kept;
  std::int32_t count = 0;
  std::complex<float> block[CwChannel::kMaxBlock];
  for (std::int64_t from = slot.started; from < written_;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(written_ - from, CwChannel::kMaxBlock));
    for (std::int32_t k = 0; k < n; ++k) block[k] = history_[static_cast<std::size_t>(from + k) & mask];
    // Envelope values from the replay's blocks are placed one after another in envelope_, starting
    // at count.
    count += slot.channel.process(block, n, envelope_.data() + count);
    from += n;
  }
  slot.keying.start(envelope_.data(), count);
  collect(slot);
}

SkimEvent CwSkimmer::event_of(const Slot& slot, SkimEvent::Kind kind) const {
  SkimEvent event;
  event.kind = kind;
  event.id = slot.id;
  event.offset_hz = slot.channel.offset_hz();
  event.mean_offset_hz =
      slot.keyed_count > 0 ? slot.keyed_offset_sum / slot.keyed_count : slot.channel.offset_hz();
  event.wpm = slot.keying.wpm();
  // The keying's SNR is scaled by the channel's noise bandwidth over 500 Hz and floored at 1e-3
  // (-30 dB) before the logarithm.
  const double snr = slot.keying.snr() * slot.channel.noise_bandwidth_hz() / 500.0;
  event.snr_db = 10.0 * std::log10(std::max(snr, 1e-3));
  // The event's time is the number of input frames so far divided by the rate.
  event.at_seconds = static_cast<double>(written_) / rate_;
  return event;
}

void CwSkimmer::collect(Slot& slot) {
  CwKeying::Output output[CwKeying::kMaxOutput];
  const int n = slot.keying.take_output(output, CwKeying::kMaxOutput);
  for (int k = 0; k < n; ++k) {
    SkimEvent event = event_of(slot, SkimEvent::Kind::kText);
    event.text = output[k].text;
    ++slot.characters;
    push(event);
  }
}

void CwSkimmer::end_signal(Slot& slot, SkimEvent::Kind kind) {
  // Only a signal that ended on its own flushes its keying; a dropped slot's events stop at what
  // collect last took.
  if (kind == SkimEvent::Kind::kEnded) {
    slot.keying.finish();
    collect(slot);
  }
  push(event_of(slot, kind));
  // The slot is marked inactive last, after event_of has read it.
  slot.active = false;
}

void CwSkimmer::finish() {
  for (auto& s : slots_) {
    if (s->active) end_signal(*s, SkimEvent::Kind::kEnded);
  }
}

void CwSkimmer::push(const SkimEvent& event) {
  // When the queue is full, the event is counted as lost rather than stored.
  if (event_count_ >= kMaxEvents) {
    ++events_lost_;
    return;
  }
  events_[static_cast<std::size_t>(event_count_++)] = event;
}

int CwSkimmer::take_events(SkimEvent* to, int room) {
  const int n = std::min(room, event_count_);
  std::copy(events_.begin(), events_.begin() + n, to);
  // Untaken events move to the front in their order; a room of 0 takes nothing.
  std::copy(events_.begin() + n, events_.begin() + event_count_, events_.begin());
  event_count_ -= n;
  return n;
}

}  // namespace zerbin
