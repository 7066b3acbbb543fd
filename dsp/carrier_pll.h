#pragma once

// The carrier-tracking loop of synchronous AM: a phase-locked loop that
// turns the channel's complex samples so that the AM carrier stands at
// 0 Hz with phase 0. The sidebands then lie in the real part, each the
// mirror of the other, whatever the carrier's level: a carrier faded deep
// into a selective notch no longer overmodulates the detector, as it does
// the envelope detector.
//
// The loop sees the carrier through a narrow low-pass (two one-pole
// sections at kCarrierCornerHz), so the sidebands hardly move it, and
// measures the phase error with atan2 (the full +-pi range, so it pulls in
// from well off frequency). It is a second-order loop (phase and frequency)
// of damping 0.707 that works wide (kAcquireHz natural frequency) until a
// lock detector (the average cosine of the phase error) says it holds the
// carrier, then narrow (kTrackHz) to ride through fades and noise.
//
// Fixed size, nothing allocated.

#include <cstdint>

namespace zerbin {

class CarrierPll {
 public:
  static constexpr double kCarrierCornerHz = 300.0;
  static constexpr double kAcquireHz = 60.0;
  static constexpr double kTrackHz = 15.0;
  static constexpr double kMaxOffsetHz = 500.0;  // the loop never runs further
  // The loop updates about this often (every rate / kUpdateHz samples,
  // at least kMinStride): each update is a chain of dependent operations
  // (atan2, the gains, the turns), far costlier than a sample's work.
  static constexpr std::int32_t kUpdateHz = 1000;
  static constexpr std::int32_t kMinStride = 8;

  void set_rate(double rate);
  void reset();

  // In place on `count` complex samples (I, Q interleaved).
  void process(double* iq, std::int32_t count);

  // The carrier's frequency as the loop has it, Hz from the centre.
  double offset_hz() const;
  bool locked() const { return locked_; }

 private:
  void set_gains(double natural_hz);
  void update_loop();

  double rate_ = 16000.0;
  double carrier_corner_ = 0.0;  // one-pole coefficient of the carrier filter
  double lock_coeff_ = 0.0;      // one-pole coefficient of the lock detector
  double kp_ = 0.0, ki_ = 0.0;   // loop gains per update
  double max_step_ = 0.0;        // radians per sample

  double osc_re_ = 1.0, osc_im_ = 0.0;  // the loop's oscillator, e^(j phase)
  double rot_re_ = 1.0, rot_im_ = 0.0;  // its turn per sample, e^(j step)
  double step_ = 0.0;                   // radians per sample
  double c1_re_ = 0.0, c1_im_ = 0.0;    // the carrier after one section
  double c2_re_ = 0.0, c2_im_ = 0.0;    // and after both
  double lock_ = 0.0;                   // average cosine of the phase error
  bool locked_ = false;
  std::int32_t stride_ = kMinStride;  // samples per loop update
  std::int32_t until_update_ = kMinStride;
};

}  // namespace zerbin
