#include "receiver/carrier_modes.h"

namespace zerbin {

std::optional<CarrierDetector> carrier_detector_of(Mode mode) {
  switch (mode) {
    case Mode::am: return CarrierDetector::kEnvelope;
    case Mode::sam: return CarrierDetector::kSynchronous;
    case Mode::sam_upper: return CarrierDetector::kSynchronousUpper;
    case Mode::sam_lower: return CarrierDetector::kSynchronousLower;
    case Mode::nfm: return CarrierDetector::kFm;
    default: return std::nullopt;
  }
}

std::int32_t channel_width_of(Mode mode, const CarrierWidths& widths) {
  return mode == Mode::nfm ? widths.fm_hz : widths.am_hz;
}

std::optional<PassbandEdges> carrier_passband_edges(Mode mode, const CarrierWidths& widths,
                                                    std::int32_t sample_rate,
                                                    std::int32_t tune_offset) {
  const std::optional<CarrierDetector> detector = carrier_detector_of(mode);
  if (!detector) return std::nullopt;
  const CarrierPlan plan =
      plan_carrier_channel(*detector, channel_width_of(mode, widths), sample_rate);
  if (plan.input_rate == 0) return std::nullopt;
  const CarrierPassband band = carrier_passband(*detector, plan);
  return PassbandEdges{tune_offset + band.low_hz, tune_offset + band.high_hz};
}

namespace {

struct HamlibName {
  Mode mode;
  std::string_view name;
};
constexpr HamlibName kHamlibNames[] = {
    {Mode::usb, "USB"}, {Mode::lsb, "LSB"},       {Mode::cw_upper, "CW"},
    {Mode::cw_lower, "CWR"}, {Mode::am, "AM"},     {Mode::sam, "SAM"},
    {Mode::sam_upper, "SAH"}, {Mode::sam_lower, "SAL"}, {Mode::nfm, "FM"},
};

}  // namespace

std::string_view hamlib_mode_name(Mode mode) {
  for (const HamlibName& n : kHamlibNames) {
    if (n.mode == mode) return n.name;
  }
  return "USB";
}

std::optional<Mode> mode_from_hamlib_name(std::string_view name) {
  for (const HamlibName& n : kHamlibNames) {
    if (n.name == name) return n.mode;
  }
  return std::nullopt;
}

}  // namespace zerbin
