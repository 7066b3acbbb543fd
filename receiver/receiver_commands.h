#pragma once

// The one way to change the receiver from outside its controls: click and
// key tuning, the trim search, radio control, the rigctl server, the
// skimmer's spots. The window implements it through its own controls (a
// tune moves the tuning slider, so its change handler runs; a mode presses
// the mode button's handler; a filter edge moves the filter slider), and
// the headless programs implement it on their headless window, so every
// change takes the same path as the user's hand. Nothing outside ui/
// needs the window class itself.
//
// Calls come on the thread the window's controls live on.

#include <cstdint>

#include "receiver/mode.h"

namespace zerbin {

// What the receiver is set to, copied out.
struct ReceiverStatus {
  std::int32_t sample_rate = 0;  // Hz
  std::int32_t lo_khz = 0;       // the local oscillator, kHz
  std::int32_t tune_offset = 0;  // Hz from the band's centre
  // The tuning range, Hz from the band's centre: the tuning slider's ends
  // (+-sample_rate / 2 once started).
  std::int32_t tune_lowest = 0, tune_highest = 0;
  Mode mode = Mode::lsb;
  std::int32_t ssb_low = 0, ssb_high = 0;  // SSB audio edges, Hz
  std::int32_t cw_low = 0, cw_high = 0;    // CW audio edges, Hz
  // AM, SAM, FM: the passband's width around the carrier, Hz (0 otherwise).
  std::int32_t carrier_width = 0;
  // AM, SAM, FM: the channel width in use, one of those the mode offers
  // (AM and SAM 6000 or 9000 Hz, FM 12500 or 25000 Hz; 0 otherwise).
  std::int32_t carrier_channel = 0;
  double iq_gain = 1.0;
  std::int32_t iq_delay = 0;  // 0.1 us
  bool started = false;       // start-up completed

  // The receive frequency in Hz: the LO plus the tuning offset.
  std::int64_t frequency_hz() const {
    return std::int64_t{lo_khz} * 1000 + tune_offset;
  }
};

class ReceiverCommands {
 public:
  virtual ~ReceiverCommands() = default;

  virtual ReceiverStatus status() const = 0;

  // Tunes to this offset from the band's centre, Hz: the tuning slider is
  // moved to the nearest 10 Hz step. False (nothing changes) when the
  // offset lies outside the band.
  virtual bool tune_offset(std::int32_t hz) = 0;

  // Tunes to a receive frequency in Hz (LO + offset); false when it lies
  // outside the band the LO gives.
  virtual bool tune_frequency(std::int64_t hz) = 0;

  // Selects a mode as its button does (CW on the sideband the mode names:
  // that sideband's button first where the other sideband is in use, then
  // CW). A mode the receiver cannot do (an extra mode -- AM, SAM, FM --
  // while the user has them switched off, or at a sample rate it cannot run
  // at) returns false, nothing pressed.
  virtual bool set_mode(Mode mode) = 0;

  // The filter sliders: the SSB upper edge, the CW centre and width (Hz),
  // each moved as the user would move it (clamped to the slider's range).
  virtual void set_ssb_high(std::int32_t hz) = 0;
  virtual void set_cw_centre(std::int32_t hz) = 0;
  virtual void set_cw_width(std::int32_t hz) = 0;

  // In AM, SAM and FM: the channel width the mode offers nearest to `hz`,
  // picked as its menu item picks it (for AM and SAM alike, or for FM).
  // False (nothing changes) in USB, LSB and CW.
  virtual bool set_carrier_channel(std::int32_t hz) = 0;

  // The trim sliders: gain of I (1.0 = equal) and skew (0.1 us).
  virtual void set_trim(double gain, std::int32_t delay) = 0;

  // A new local oscillator (kHz), for a radio or oscillator board that has
  // moved; the tuning offset is kept, the display and the markers follow,
  // and zerbin.ini keeps the LO it was started with. False (nothing
  // changes) below 0 and until start-up has completed.
  virtual bool set_lo_khz(std::int32_t khz) = 0;
};

}  // namespace zerbin
