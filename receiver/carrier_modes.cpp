/*
 * Maps receiver modes to carrier detectors and channel widths, and from these finds where a
 * carrier mode's passband lies around its tuning offset.
 */
#include "receiver/carrier_modes.h"

namespace zerbin {

std::optional<CarrierDetector> carrier_detector_of(Mode mode) {
  switch (mode) {
    case Mode::am: return CarrierDetector::kEnvelope;
    case Mode::sam: return CarrierDetector::kSynchronous;
    case Mode::sam_upper: return CarrierDetector::kSynchronousUpper;
    case Mode::sam_lower: return CarrierDetector::kSynchronousLower;
    case Mode::nfm: return CarrierDetector::kFm;
    // Only these five modes have a detector; every other mode gives none.
    default: return std::nullopt;
  }
}

std::int32_t channel_width_of(Mode mode, const CarrierWidths& widths) {
  // Every mode but NFM takes the AM width, so SAM on either sideband uses AM's.
  return mode == Mode::nfm ? widths.fm_hz : widths.am_hz;
}

std::optional<PassbandEdges> carrier_passband_edges(Mode mode, const CarrierWidths& widths,
                                                    std::int32_t sample_rate,
                                                    std::int32_t tune_offset) {
  const std::optional<CarrierDetector> detector = carrier_detector_of(mode);
  if (!detector) return std::nullopt;
  const CarrierPlan plan =
      plan_carrier_channel(*detector, channel_width_of(mode, widths), sample_rate);
  // A plan with an input rate of 0 stands for a sample rate the channel cannot run at, and no
  // edges are given.
  if (plan.input_rate == 0) return std::nullopt;
  const CarrierPassband band = carrier_passband(*detector, plan);
  // The band's edges are relative to the carrier, so the offset is added to them: an offset of
  // 1000 Hz with edges of -3000 and 3000 gives -2000 and 4000.
  return PassbandEdges{tune_offset + band.low_hz, tune_offset + band.high_hz};
}

}  // namespace zerbin
