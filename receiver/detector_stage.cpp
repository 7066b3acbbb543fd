#include "receiver/detector_stage.h"

namespace zerbin {

void DetectorStage::process(Mode mode, const IqBlock& in, std::int32_t* out) {
  switch (mode) {
    case Mode::usb:
    case Mode::lsb:
      ssb_.process(sideband_sign_of(mode), in, out);
      return;
    case Mode::cw_upper:
    case Mode::cw_lower:
      cw_.process(sideband_sign_of(mode), in, out);
      return;
    case Mode::am:
    case Mode::sam:
    case Mode::sam_upper:
    case Mode::sam_lower:
    case Mode::nfm:
      // No detector of their own yet, and the receiver never enters them
      // until there is one: the upper sideband rather than silence.
      ssb_.process(sideband_sign_of(Mode::usb), in, out);
      return;
  }
}

}  // namespace zerbin
