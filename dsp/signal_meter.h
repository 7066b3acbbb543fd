#pragma once

// The signal meter: the level of the audio in the passband (after the SSB
// or CW filter, before any gain) in dBFS, measured over 125 ms windows,
// with a peak that holds for a while before it falls. S-units follow from
// a calibration offset the user gives: the level in dBm at the antenna
// that reads 0 dBFS.

#include <cstdint>
#include <string>

namespace zerbin {

inline constexpr double kMeterFloorDbfs = -120.0;

class SignalMeter {
 public:
  explicit SignalMeter(double rate = 8000.0);

  void reset();
  void process(const std::int16_t* samples, std::int32_t count);

  double level_dbfs() const { return level_; }
  double peak_dbfs() const { return peak_; }

 private:
  void finish_window();

  std::int32_t window_ = 0;      // samples per measurement
  std::int32_t hold_samples_ = 0;
  double fall_per_window_ = 0;   // dB the peak falls per window after the hold

  double sum_squares_ = 0;
  std::int32_t in_window_ = 0;
  double level_ = kMeterFloorDbfs;
  double peak_ = kMeterFloorDbfs;
  std::int32_t held_for_ = 0;
};

// dBm at the antenna for a passband level in dBFS (as SignalMeter reads
// it). The calibration `offset_db` is the level in dBm at the antenna that
// makes 0 dBFS at the sound card's input (a tone whose I and Q peaks reach
// full scale). The SSB filters and the sum of their two branches pass the
// wanted sideband at unit gain, so a tone in the passband reads the same
// dBFS as at the input, and dBm = dBFS + offset.
inline double meter_dbm(double passband_dbfs, double offset_db) { return passband_dbfs + offset_db; }

// S-units (S9 = -73 dBm, 6 dB per unit): "S0" .. "S9", then "S9+10" and
// so on in whole dB above S9.
std::string s_units_text(double dbm);

}  // namespace zerbin
