#pragma once

// How the receiver follows the radio beside it, and moves it.
//
// "LO follows the radio": the local oscillator becomes the radio's
// frequency plus a user offset (the I/Q front end is mixed from the radio's
// own oscillator, or is a board the radio library drives); the tuning offset
// is kept, so the display and everything drawn from the LO follow at once.
// "Tuning follows the radio": the receive frequency (and the mode) follow
// the radio's VFO while it stays inside the band.
//
// Driving: a frequency outside the band moves the radio (with the LO
// following) so that the frequency lands where the tuning offset stands, and
// the receiver tunes to it once the radio reports the new frequency.
//
// Plain C++: the readings come from the radio link, the commands go to the
// receiver's command interface.

#include <cstdint>
#include <optional>

#include "receiver/front_end.h"
#include "receiver/receiver_commands.h"

namespace zerbin {

// What the coupling needs of the radio link: a frequency request.
class RadioTuner {
 public:
  virtual ~RadioTuner() = default;
  // Asks the radio to move to `hz`; false when it is not connected.
  virtual bool set_radio_frequency(std::int64_t hz) = 0;
};

struct CouplingOptions {
  bool lo_follows = false;
  std::int32_t lo_offset_hz = 0;  // LO = radio + this
  bool tuning_follows = false;
  // In CW the radio's frequency is the station's (as transceivers show
  // it): tuning follows so that the station lies at the passband's centre.
  bool cw_station = false;
};

class RadioCoupling : public FrontEnd {
 public:
  RadioCoupling(ReceiverCommands& receiver, RadioTuner& tuner)
      : receiver_(receiver), tuner_(tuner) {}

  void set_options(const CouplingOptions& options);
  const CouplingOptions& options() const { return options_; }

  // A reading of the radio's frequency and mode (when the mode has a
  // receiver mode). The LO is rounded to the nearest kHz.
  void radio_reading(std::int64_t hz, std::optional<Mode> mode);

  // FrontEnd: only while the LO follows the radio (else moving the radio
  // would not move the band).
  bool drive_to(std::int64_t hz) override;

  // The LO (kHz) a radio frequency gives.
  std::int32_t lo_khz_for(std::int64_t radio_hz) const;

 private:
  struct Pending {
    std::int64_t radio_hz;  // asked of the radio
    std::int64_t tune_hz;   // where to tune once it is there
  };

  ReceiverCommands& receiver_;
  RadioTuner& tuner_;
  CouplingOptions options_;
  std::optional<std::int64_t> last_hz_;
  std::optional<Mode> last_mode_;
  std::optional<Pending> pending_;
};

}  // namespace zerbin
