#pragma once

// Working storage of the block-wise signal path: linear copies of the delay
// lines' histories with a block of new inputs behind them, and the block's
// intermediate values. Filled afresh from the delay lines for every block;
// the delay lines stay the receiver's state.

#include <array>
#include <cstdint>

#include "receiver/receiver.h"

namespace zerbin {

struct BlockScratch {
  // Frames per block: a 48000 Hz buffer (6000 frames) takes six blocks.
  static constexpr std::int32_t kFrames = 1024;
  // Decimations the block path handles (the receiver's rates need up to 6);
  // any larger one (a state no rate sets up) runs frame by frame.
  static constexpr std::int32_t kMaxDecimation = 16;

  BlockScratch();

  // A filter of n taps on a block: its last n-1 inputs, oldest first, then
  // the block's inputs.
  template <std::int32_t n>
  using History = std::array<double, n - 1 + kFrames>;
  using Block = std::array<double, kFrames>;

  History<kTrimTaps> trim_i{}, trim_q{};  // I after the gain; Q
  Block trimmed_i{}, trimmed_q{};
  Block angle{}, sine{}, cosine{};  // the oscillator, frame by frame
  History<kSsbTaps> ssb_i{}, ssb_q{};  // the mixer's output
  // The same, laid out in D rows (sample t in row t mod D, column t div D),
  // so that the inputs of every D-th output lie side by side.
  std::array<double, kSsbTaps - 1 + kFrames + kMaxDecimation> rows_i{}, rows_q{};
  Block ssb_out_i{}, ssb_out_q{};  // SSB outputs of the frames that store a sample
  History<kCwTaps> cw{};           // demod results into the CW filter
  Block cw_out{};
  Block carrier_out{};  // the extra modes' audio

  // Where the sample for coefficient k lies for output 0 in a linear history.
  std::array<std::int32_t, kTrimTaps> trim_offset{};
  std::array<std::int32_t, kSsbTaps> ssb_linear_offset{};
  std::array<std::int32_t, kCwTaps> cw_offset{};
  // The same for the SSB pair's decimated outputs, set for every block.
  std::array<std::int32_t, kSsbTaps> ssb_kept_offset{};
};

}  // namespace zerbin
