#pragma once

// The signal path a block of frames at a time, as a chain of stages, each
// with one job and its own working storage:
//
//   NoiseBlankerStage     impulses in the frames blanked, when on (its own)
//   InputTrimStage        frames -> I x gain, Q -> trim pair      (del_*_line)
//   IqCorrectionStage     the full I/Q correction, when switched on
//     the spectrum capture of the trimmed block                  (spec_re, spec_im)
//   OscillatorMixerStage  the oscillator turns the band down     (nco_*)
//   DecimatingFirPair     SSB pair, kept outputs only            (ssb_*_line, decim_count)
//   DetectorStage         the mode's detector: I -/+ Q, CW filter (cw_line)
//     the samples into the output block                          (out_samples, out_count)
//
// and, once per buffer after the last block, the listening chain on the
// 8000 Hz output block (Receiver::finish_output_block). In brackets, the
// receiver's variables each stage advances: the delay lines, the oscillator
// and the counters stay the receiver's, shared with the frame-by-frame loop,
// which gives the same values to the bit. sample_i and sample_q get the SSB
// pair's outputs after the block's last frame, as that loop leaves them.
//
// Nothing here allocates after construction.

#include <array>
#include <cstdint>

#include "dsp/decimating_fir_pair.h"
#include "dsp/fir_rows.h"
#include "receiver/detector_stage.h"
#include "receiver/input_trim_stage.h"
#include "receiver/noise_blanker_stage.h"
#include "receiver/iq_correction_stage.h"
#include "receiver/oscillator_mixer_stage.h"

namespace zerbin {

class Receiver;

class SignalChain {
 public:
  static constexpr std::int32_t kMaxDecimation = DecimatingFirPair<kSsbTaps>::kMaxDecimation;

  // Binds every stage to the receiver's state, filters and variables.
  explicit SignalChain(Receiver& rx);

  // The kernels of an instruction set the processor runs.
  void use(SimdLevel level);

  // One block of 1 <= m <= kBlockFrames frames; `captured` counts the
  // frames in the spectrum capture so far.
  void process(const std::uint8_t* frames, std::int32_t m, std::int32_t& captured);

  // The first stage alone, for the frame-by-frame path.
  const std::uint8_t* blank(const std::uint8_t* frames, std::int32_t m) {
    return blanker_.process(frames, m);
  }
  const NoiseBlanker& blanker() const { return blanker_.blanker(); }

  IqCorrectionStage& correction() { return correction_; }

 private:
  void capture(const IqBlock& trimmed, std::int32_t& captured);
  void store_output(const std::int32_t* samples, std::int32_t count);

  Receiver& rx_;
  NoiseBlankerStage blanker_;
  InputTrimStage input_;
  IqCorrectionStage correction_;
  OscillatorMixerStage mixer_;
  DecimatingFirPair<kSsbTaps> channel_;
  DetectorStage detector_;
  std::array<std::int32_t, kBlockFrames> audio_{};
};

}  // namespace zerbin
