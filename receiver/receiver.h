#pragma once

// The receiver: its state, the signal path, start-up, the settings file and
// the generation of the receive filters. One instance lives for the whole
// run; every array is a member of fixed size, so nothing is allocated once
// start-up has run.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/carrier_demodulator.h"
#include "dsp/dspfil.h"
#include "dsp/fft.h"
#include "dsp/fir_block.h"
#include "dsp/fir_rows.h"
#include "dsp/sin_cos.h"
#include "dsp/spectrum.h"
#include "platform/audio/audio_component.h"
#include "platform/strings/string_list.h"
#include "receiver/capture_tap.h"
#include "receiver/filter_taps.h"
#include "receiver/iq_tap.h"
#include "receiver/carrier_modes.h"
#include "receiver/listening_chain.h"
#include "receiver/playback_fifo.h"
#include "receiver/playback_latency.h"
#include "receiver/receiver_state.h"
#include "receiver/spectrum_queue.h"
#include "receiver/window_controls.h"

namespace zerbin {

inline constexpr int kOutputBlockSize = 4001;
inline constexpr std::int32_t kSpectrumPoints = 1024;  // frames captured per buffer
inline constexpr const char* kSettingsFileName = "zerbin.ini";

class SignalChain;
struct IqCorrectionTaps;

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
  // The extra modes (AM, SAM, NFM), once the user has switched them on:
  // the carrier's detector with the channel width picked for its kind,
  // its histories empty; the markers show the passband around the carrier.
  // False (nothing changes) for another mode or a sample rate the mode
  // cannot run at.
  bool select_carrier(Mode mode, const CarrierWidths& widths);
  const CarrierDemodulator& carrier() const { return *carrier_; }
  // The block path's way into the extra modes: m <= kBlockFrames mixer
  // outputs through the carrier's detector, its audio into the output
  // block.
  void detect_carrier(const double* mixed_iq, std::int32_t m);

  // The sliders' handlers once the window has written their labels (the
  // window's handlers and the headless window's bars call them with the
  // slider's new position). The filter and trim ones do nothing while
  // init_busy is set; the filter ones design, save and draw the markers.
  void tune_bar_moved(std::int32_t position);
  void ssb_bar_moved(std::int32_t position);
  void cw_mid_bar_moved(std::int32_t position);
  void cw_width_bar_moved(std::int32_t position);
  void gain_bar_moved(std::int32_t position);
  void delay_bar_moved(std::int32_t position);

  // The frequency display's text for a tuning offset (Hz) from the LO.
  std::string frequency_shown(std::int32_t offset_hz) const;

  // A new LO (kHz) from a radio that moved: the display and the markers
  // follow, the tuning offset stays, and zerbin.ini keeps the LO it had.
  // False (nothing changes) before start-up has completed or below 0.
  bool set_lo_qrg(std::int32_t khz);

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
  // The full I/Q correction after the trim pair (receiver/iq_correction_stage.h),
  // in the block path only; null switches it off.
  void use_iq_correction(const IqCorrectionTaps* taps);
  bool iq_correction_on() const;  // either way below too
  // The correction estimated from the band while it plays, from the one in
  // use (dsp/iq_auto_correction.h); off, back to that one.
  void correct_iq_continuously(bool on);
  bool correcting_iq_continuously() const;

  // True once every step of start-up has completed.
  bool startup_complete() const { return startup_complete_; }
  // After initsys failed with `error`: one English line for standard error
  // naming zerbin.ini, its folder and what to do (startup_hint.cpp).
  std::string startup_failure_hint(const std::string& error) const;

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
  // Handed every input buffer's raw frames first (the CW skimmer); none by
  // default. Set and cleared from another thread than the signal path's.
  std::atomic<IqTap*> iq_tap{nullptr};

  // Set (before start-up) where the input's handler runs on an audio
  // thread: each buffer's bins go into the queue instead of onto the
  // picture, and the window's thread draws them with show_queued_spectrum
  // when the queue's descriptor wakes it. None: drawn in the handler.
  SpectrumQueue* spectrum_queue = nullptr;
  // The queued bins, oldest first, each into `spectrum` and drawn as the
  // handler would have drawn it: picture, markers, the window's extras.
  void show_queued_spectrum();

  // What the listener switched on (all off at start).
  ListeningChain listening;
  // The noise blanker's stage of the signal chain (for its counts).
  const NoiseBlanker& blanker() const;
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
  // After the frame loop: the listening chain on the block, and the block
  // into the low-latency queue.
  void finish_output_block();
  // The picture from `spectrum`, then the markers and the window's extras.
  void show_spectrum();
  // Fills a playback buffer from the low-latency queue (true), or leaves
  // it to the usual copy of the block (false).
  bool fill_from_listening(std::uint8_t* Buffer, std::int32_t& Size);

  ReceiverWindow& window_;
  TAudioIn& AudioIn1_;
  TAudioOut& AudioOut1_;
  bool startup_complete_ = false;
  std::int32_t lo_qrg_in_file_ = 0;  // what save_settings writes as the LO
  const char* startup_key_ = nullptr;  // the key start-up is reading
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
  // The block path's stages (receiver/signal_chain.h), allocated once with
  // the receiver.
  std::unique_ptr<SignalChain> chain_;
  // The extra modes' path from the mixer to the audio, and its audio for
  // one block.
  std::unique_ptr<CarrierDemodulator> carrier_ = std::make_unique<CarrierDemodulator>();
  std::array<double, kBlockFrames> carrier_audio_{};
  void store_carrier_audio(const double* audio, std::int32_t count);
};

}  // namespace zerbin
