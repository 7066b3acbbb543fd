#pragma once

// The receiver: its state, the signal path, start-up, the settings file and
// the generation of the receive filters. One instance lives for the whole
// run; every array is a member of fixed size, so nothing is allocated once
// start-up has run.

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/dspfil.h"
#include "dsp/fft.h"
#include "dsp/fir_rows.h"
#include "dsp/sin_cos.h"
#include "dsp/spectrum.h"
#include "platform/audio/audio_component.h"
#include "platform/strings/string_list.h"
#include "receiver/capture_tap.h"
#include "receiver/listening_chain.h"
#include "receiver/playback_fifo.h"
#include "receiver/playback_latency.h"
#include "receiver/receiver_state.h"
#include "receiver/window_controls.h"

namespace zerbin {

inline constexpr std::int32_t kTrimTaps = 41;
inline constexpr std::int32_t kSsbTaps = 100;
inline constexpr std::int32_t kCwTaps = 200;
inline constexpr int kOutputBlockSize = 4001;
inline constexpr std::int32_t kSpectrumPoints = 1024;  // frames captured per buffer
inline constexpr const char* kSettingsFileName = "zerbin.ini";

struct BlockScratch;

class Receiver {
 public:
  // Binds AudioIn1's OnBufferFilled to AudioIn1BufferFilled and AudioOut1's
  // OnFillBuffer to AudioOut1FillBuffer.
  Receiver(ReceiverWindow& window, TAudioIn& AudioIn1, TAudioOut& AudioOut1);
  ~Receiver();

  // Start-up: loads zerbin.ini from the working folder, configures and
  // starts everything. Throws AppError at the first failure, leaving the
  // steps done so far in force and init_busy set.
  void initsys();

  // Designs the CW filter and the SSB pair from the current edges.
  void genfil();

  // Designs the I/Q trim pair from iq_delay and sample_rate.
  void design_trim_pair();

  // Writes the eight keys into the settings list and the list to
  // zerbin.ini (atomically). Refused with an AppError after a failed
  // start-up, since unread keys would be written as 0.
  void save_settings();

  // Set by the window while a slider's move is still going on: a save then
  // replaces the file atomically but leaves flushing it to the disk to the
  // save at the move's end, so a drag does not wait for the disk at every
  // position.
  bool defer_disk_flush = false;

  // One frame through oscillator, mixer and SSB pair; the audio sample.
  std::int32_t demod();

  // The audio components' buffer events.
  bool AudioIn1BufferFilled(std::uint8_t* Buffer, std::int32_t& Size);
  bool AudioOut1FillBuffer(std::uint8_t* Buffer, std::int32_t& Size);

  // The mode buttons: upper sideband, lower sideband, and CW with the
  // sideband kept from the mode before. The markers follow from the next
  // input buffer on.
  void select_usb();
  void select_lsb();
  void select_cw();

  // Low-latency playback: a short queue between the handlers and short
  // playback buffers (the output restarts with them). Off: the latest
  // block, as always.
  void set_low_latency(bool on);
  bool low_latency() const { return low_latency_; }
  // Works out the delay from input to output at every playback buffer
  // (latency.seconds()); costs two device queries per buffer.
  void set_latency_measured(bool on);
  // How AudioIn1BufferFilled works through a buffer. By default in blocks
  // of frames with the filter sums in the vector lanes of the widest
  // instruction set the processor has. Frame by frame is the plain loop,
  // one demod per frame: the form the block path must equal to the bit,
  // kept for the tests and benchmarks that compare the two. Both leave the
  // same output samples, spectrum capture and state (delay lines
  // included) after every buffer.
  void use_frame_by_frame();
  // The caller has checked simd_level_supported(level).
  void use_blocks(SimdLevel level);
  bool frame_by_frame() const { return frame_by_frame_; }
  SimdLevel simd_level() const { return simd_level_; }

  // True once every step of start-up has completed.
  bool startup_complete() const { return startup_complete_; }

  ReceiverState state;

  // The signal path's own variables.
  double sample_i = 0.0;
  double sample_q = 0.0;
  std::uint32_t nco_phase = 0;
  double nco_angle = 0.0;
  double nco_sin = 0.0;
  double nco_cos = 0.0;
  std::int32_t decim_count = 0;
  std::int32_t out_count = 0;
  std::array<std::int16_t, kOutputBlockSize> out_samples{};
  // The spectrum capture: the buffer's first trimmed frames, as samples.
  SpectrumArray spec_re{};
  SpectrumArray spec_im{};
  // Its transform and the bins' power, worked out once per buffer when the
  // picture or a capture tap needs them.
  SpectrumBins spectrum;

  // Filters: coefficients (designed by start-up and the controls) and
  // delay lines (written only by the signal path, never cleared).
  FilterArray del_i_coef{}, del_i_line{};
  FilterArray del_q_coef{}, del_q_line{};
  FilterArray ssb_i_coef{}, ssb_i_line{};
  FilterArray ssb_q_coef{}, ssb_q_line{};
  FilterArray cw_coef{}, cw_line{};

  // The settings file in memory; created by the first start-up.
  std::unique_ptr<TStringList> settings;

  // Told about every input buffer once it is processed (the image
  // rejection measurement); none by default.
  CaptureTap* capture_tap = nullptr;

  // What the listener switched on (all off at start).
  ListeningChain listening;
  PlaybackFifo playback_fifo;
  PlaybackLatency latency;
  // Normal playback plays the latest block: a block that a newer one
  // replaced before a playback buffer took it is never heard (the two
  // sound clocks met). Counted while the latency is measured.
  std::int64_t blocks_not_played() const { return blocks_not_played_; }

 private:
  // The two ways through a buffer's frames; `captured` counts the frames
  // copied into the spectrum capture so far.
  void run_frames_one_by_one(const std::uint8_t* Buffer, std::int32_t frames,
                             std::int32_t& captured);
  void run_block(const std::uint8_t* Buffer, std::int32_t frames, std::int32_t& captured);
  // After the frame loop: the listening chain on the block, and the block
  // into the low-latency queue.
  void finish_output_block();
  // Fills a playback buffer from the low-latency queue (true), or leaves
  // it to the usual copy of the block (false).
  bool fill_from_listening(std::uint8_t* Buffer, std::int32_t& Size);

  ReceiverWindow& window_;
  TAudioIn& AudioIn1_;
  TAudioOut& AudioOut1_;
  bool startup_complete_ = false;
  bool low_latency_ = false;
  bool latency_measured_ = false;
  std::int32_t normal_playback_bytes_ = 0;
  std::int32_t normal_playback_buffers_ = 0;
  std::int32_t last_block_samples_ = 0;
  std::int64_t last_block_played_ = 0;  // latency.blocks() at the last playback buffer
  std::int64_t blocks_not_played_ = 0;
  std::array<std::int16_t, kOutputBlockSize> fifo_out_{};
  bool frame_by_frame_ = false;
  SimdLevel simd_level_ = simd_level_best();
  // Chosen with the level, so that the kernel's table and its check against
  // the C library (a few milliseconds, once) come at start-up, not in the
  // first buffer.
  SinCosFunction sin_cos_ = sin_cos_for(simd_level_);
  // Working storage of the block path, allocated once with the receiver.
  std::unique_ptr<BlockScratch> scratch_;
};

}  // namespace zerbin
