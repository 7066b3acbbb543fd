#include "receiver/radio_coupling.h"

#include <cmath>

#include "receiver/station_frequency.h"

namespace zerbin {

namespace {

// Nearest whole kHz, halves away from zero.
std::int64_t nearest_khz(std::int64_t hz) {
  return hz >= 0 ? (hz + 500) / 1000 : -((-hz + 500) / 1000);
}

}  // namespace

void RadioCoupling::set_options(const CouplingOptions& options) {
  options_ = options;
  // The next reading applies the new coupling even when the radio has not
  // moved.
  last_hz_.reset();
  last_mode_.reset();
}

std::int32_t RadioCoupling::lo_khz_for(std::int64_t radio_hz) const {
  return static_cast<std::int32_t>(nearest_khz(radio_hz + options_.lo_offset_hz));
}

void RadioCoupling::radio_reading(std::int64_t hz, std::optional<Mode> mode) {
  const bool moved = !last_hz_ || *last_hz_ != hz;
  const bool mode_changed = mode && (!last_mode_ || *last_mode_ != *mode);
  last_hz_ = hz;
  if (mode) last_mode_ = mode;

  if (options_.lo_follows && moved) {
    const std::int32_t khz = lo_khz_for(hz);
    if (khz > 0 && khz != receiver_.status().lo_khz) receiver_.set_lo_khz(khz);
  }
  if (pending_ && pending_->radio_hz == hz) {
    receiver_.tune_frequency(pending_->tune_hz);
    pending_.reset();
  }
  if (options_.tuning_follows) {
    // The mode first: in CW it says where the station lies from the dial.
    if (mode_changed) receiver_.set_mode(*mode);
    if (moved || (mode_changed && options_.cw_station)) {
      // Nothing happens outside the band.
      receiver_.tune_frequency(dial_for_named_hz(receiver_.status(), options_.cw_station, hz));
    }
  }
}

bool RadioCoupling::drive_to(std::int64_t hz) {
  if (!options_.lo_follows || hz <= 0) return false;
  // The band moves so that `hz` lies where the receiver is tuned now.
  const std::int64_t lo_khz = nearest_khz(hz - receiver_.status().tune_offset);
  const std::int64_t radio_hz = lo_khz * 1000 - options_.lo_offset_hz;
  if (lo_khz <= 0 || radio_hz <= 0 || !tuner_.set_radio_frequency(radio_hz)) return false;
  pending_ = Pending{radio_hz, hz};
  return true;
}

}  // namespace zerbin
