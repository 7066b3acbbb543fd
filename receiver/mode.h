#pragma once

// The receiver's mode as one value. The window's three mode buttons give
// USB, LSB and CW; CW keeps the sideband that was in use (CW on the upper
// or the lower sideband). Every part that needs to know the mode (the
// signal path's detector, the markers, the mode display, zerbin-demod, the
// rigctl server) asks this value instead of testing a flag and a sign.
//
// The further modes (AM, synchronous AM on both, the upper or the lower
// sideband, narrow FM) are detectors of their own; they exist only when the
// user has switched the extra modes on.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zerbin {

enum class Mode : std::uint8_t {
  usb,
  lsb,
  cw_upper,  // CW heard through the upper-sideband pair (USB, then CW)
  cw_lower,  // CW heard through the lower-sideband pair (LSB, then CW)
  am,
  sam,        // synchronous AM, both sidebands
  sam_upper,  // synchronous AM, upper sideband only
  sam_lower,  // synchronous AM, lower sideband only
  nfm,
};

// -1 upper sideband (I - Q), +1 lower sideband (I + Q): the sign the SSB
// pair's two branches are combined with. 0 where the mode does not use the
// SSB pair.
constexpr std::int32_t sideband_sign_of(Mode m) {
  switch (m) {
    case Mode::usb:
    case Mode::cw_upper:
      return -1;
    case Mode::lsb:
    case Mode::cw_lower:
      return 1;
    default:
      return 0;
  }
}

constexpr bool is_cw(Mode m) { return m == Mode::cw_upper || m == Mode::cw_lower; }
constexpr bool is_ssb(Mode m) { return m == Mode::usb || m == Mode::lsb; }

// CW on the sideband a mode uses (the CW button and the CW sliders keep
// the sideband), and SSB on it (the SSB slider returns to SSB with the
// sideband CW had). A mode without a sideband gives the lower one, the
// sideband every run starts in.
constexpr Mode cw_on_sideband_of(Mode m) {
  return sideband_sign_of(m) < 0 ? Mode::cw_upper : Mode::cw_lower;
}
constexpr Mode ssb_on_sideband_of(Mode m) {
  return sideband_sign_of(m) < 0 ? Mode::usb : Mode::lsb;
}

// The short names used on command lines and in user settings: "usb",
// "lsb", "cwu", "cwl", "am", "sam", "samu", "saml", "nfm".
constexpr std::string_view mode_name(Mode m) {
  switch (m) {
    case Mode::usb: return "usb";
    case Mode::lsb: return "lsb";
    case Mode::cw_upper: return "cwu";
    case Mode::cw_lower: return "cwl";
    case Mode::am: return "am";
    case Mode::sam: return "sam";
    case Mode::sam_upper: return "samu";
    case Mode::sam_lower: return "saml";
    case Mode::nfm: return "nfm";
  }
  return "usb";
}

// The mode of a short name (lower case), or nothing.
constexpr std::optional<Mode> mode_from_name(std::string_view name) {
  for (Mode m : {Mode::usb, Mode::lsb, Mode::cw_upper, Mode::cw_lower, Mode::am, Mode::sam,
                 Mode::sam_upper, Mode::sam_lower, Mode::nfm}) {
    if (mode_name(m) == name) return m;
  }
  return std::nullopt;
}

}  // namespace zerbin
