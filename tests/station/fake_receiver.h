#pragma once

// A receiver behind the command interface, as small as the rules it keeps:
// a band of ±sample_rate/2 around the LO, the tuning offset on 10 Hz steps,
// the LO (kHz) taken with the offset kept, USB/LSB/CW (and the extra modes
// once a test switches them on, each kind with its channel width, snapped
// to the nearer offered one), the filter edges as set. It counts the
// changes it took, so a test sees that refused input changed nothing.

#include <cstdlib>

#include "receiver/receiver_commands.h"

namespace zerbin::test {

class FakeReceiver : public ReceiverCommands {
 public:
  FakeReceiver() {
    s_.sample_rate = 48000;
    s_.lo_khz = 7074;
    s_.mode = Mode::lsb;
    s_.ssb_low = 300;
    s_.ssb_high = 2700;
    s_.cw_low = 500;
    s_.cw_high = 1000;
    s_.started = true;
  }

  ReceiverStatus status() const override { return s_; }

  bool tune_offset(std::int32_t hz) override {
    if (std::abs(hz) > s_.sample_rate / 2) return false;
    const std::int32_t stepped = (hz >= 0 ? hz + 5 : hz - 5) / 10 * 10;
    if (stepped != s_.tune_offset) ++changes;
    s_.tune_offset = stepped;
    return true;
  }
  bool tune_frequency(std::int64_t hz) override {
    const std::int64_t offset = hz - std::int64_t{s_.lo_khz} * 1000;
    if (offset < -s_.sample_rate / 2 || offset > s_.sample_rate / 2) return false;
    return tune_offset(static_cast<std::int32_t>(offset));
  }
  bool set_mode(Mode mode) override {
    const bool carrier = !is_ssb(mode) && !is_cw(mode);
    if (carrier && !extra_modes) return false;
    ++changes;
    s_.mode = mode;
    s_.carrier_channel = !carrier ? 0 : mode == Mode::nfm ? fm_channel_ : am_channel_;
    return true;
  }
  bool set_carrier_channel(std::int32_t hz) override {
    if (is_ssb(s_.mode) || is_cw(s_.mode)) return false;
    ++changes;
    const bool fm = s_.mode == Mode::nfm;
    const std::int32_t narrow = fm ? 12500 : 6000, wide = fm ? 25000 : 9000;
    std::int32_t& channel = fm ? fm_channel_ : am_channel_;
    channel = hz - narrow < wide - hz ? narrow : wide;
    s_.carrier_channel = channel;
    return true;
  }
  void set_ssb_high(std::int32_t hz) override {
    ++changes;
    s_.ssb_high = hz;
  }
  void set_cw_centre(std::int32_t hz) override {
    ++changes;
    const std::int32_t half = (s_.cw_high - s_.cw_low) / 2;
    s_.cw_low = hz - half;
    s_.cw_high = hz + half;
  }
  void set_cw_width(std::int32_t hz) override {
    ++changes;
    const std::int32_t centre = (s_.cw_low + s_.cw_high) / 2;
    s_.cw_low = centre - hz / 2;
    s_.cw_high = centre + hz / 2;
  }
  void set_trim(double gain, std::int32_t delay) override {
    ++changes;
    s_.iq_gain = gain;
    s_.iq_delay = delay;
  }
  bool set_lo_khz(std::int32_t khz) override {
    if (khz <= 0) return false;
    ++changes;
    s_.lo_khz = khz;
    return true;
  }

  ReceiverStatus& state() { return s_; }
  int changes = 0;
  bool extra_modes = false;  // AM, SAM, FM switched on

 private:
  ReceiverStatus s_;
  std::int32_t am_channel_ = 6000, fm_channel_ = 12500;
};

}  // namespace zerbin::test
