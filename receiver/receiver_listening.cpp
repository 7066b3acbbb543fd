// What the listener switches on around the signal path: the listening
// chain on every output block, low-latency playback through a short
// queue, and the latency worked out for display. With all of it off the
// two hooks return at once and the output is what it always was.

#include <algorithm>

#include "receiver/le16.h"
#include "receiver/receiver.h"

namespace zerbin {

namespace {
// Low-latency playback buffers: 80 samples (10 ms) each, six in the ring.
// What the output device holds is all that plays while the program is
// held up (the event loop busy, the thread not scheduled): with four, a
// sound server's own 10 ms left 20 to 30 ms, and a hold-up that long,
// seen here even on a quiet machine, had the server play 10 ms of
// silence. Six carry it through 50 ms; the queue's target is 20 ms
// shorter to match, so the delay stays as it was.
constexpr std::int32_t kLowLatencyBufferBytes = 160;
constexpr std::int32_t kLowLatencyBuffers = 6;
// The input device wakes the program four times a block: a sound server
// hands a recording on in pieces of that size, so a block's frames come
// in 31 ms after they were recorded instead of up to a block later.
constexpr int kLowLatencyInputWakeUps = 4;
}  // namespace

void Receiver::finish_output_block() {
  listening.process(out_samples.data(), out_count, state.mode);
  if (low_latency_) playback_fifo.push(out_samples.data(), out_count);
  if (latency_measured_) {
    latency.block_arrived(AudioIn1_.DelayFrames(), state.sample_rate);
    last_block_samples_ = out_count;
  }
}

bool Receiver::fill_from_listening(std::uint8_t* Buffer, std::int32_t& Size) {
  if (latency_measured_) {
    // The buffer starts with the block's first sample, or with the queue's
    // oldest.
    const std::int32_t ahead = low_latency_ ? playback_fifo.level() : last_block_samples_;
    const std::int64_t newest = latency.blocks();
    const bool repeat = !low_latency_ && newest == last_block_played_;
    if (!low_latency_ && newest > last_block_played_ + 1) {
      blocks_not_played_ += newest - last_block_played_ - 1;
    }
    last_block_played_ = newest;
    latency.buffer_filled(ahead, AudioOut1_.DelayFrames(), AudioOut1_.FrameRate,
                          PlaybackLatency::clock::now(), repeat);
  }
  if (!low_latency_) return false;
  const std::int32_t count = std::clamp<std::int32_t>(Size / 2, 0, kOutputBlockSize);
  playback_fifo.pull(fifo_out_.data(), count);
  for (std::int32_t j = 0; j < count; ++j) write_le16(Buffer + 2 * j, fifo_out_[j]);
  // Beyond the block, silence; a trailing odd byte is left as it was.
  std::fill(Buffer + 2 * count, Buffer + 2 * (Size / 2), std::uint8_t{0});
  return true;
}

void Receiver::set_low_latency(bool on) {
  if (on == low_latency_) return;
  low_latency_ = on;
  playback_fifo.reset();
  latency.reset();
  if (on) {
    normal_playback_bytes_ = AudioOut1_.BufferSize;
    normal_playback_buffers_ = AudioOut1_.NumBuffers;
    AudioOut1_.BufferSize = kLowLatencyBufferBytes;
    AudioOut1_.NumBuffers = kLowLatencyBuffers;
  } else {
    AudioOut1_.BufferSize = normal_playback_bytes_;
    AudioOut1_.NumBuffers = normal_playback_buffers_;
  }
  // The playback starts again with the new buffers (not from inside its
  // own handler: this runs from a control); a running recording with its
  // new wake-ups.
  AudioIn1_.SetWakeUpsPerBuffer(on ? kLowLatencyInputWakeUps : 1);
  if (startup_complete_) AudioOut1_.Start();
}

void Receiver::set_latency_measured(bool on) {
  if (on && !latency_measured_) latency.reset();
  latency_measured_ = on;
}

}  // namespace zerbin
