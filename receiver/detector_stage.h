#pragma once

// The block path's fourth stage: the detector the mode chooses, on the
// channel filter's kept outputs at 8000 Hz. USB and LSB combine the SSB
// pair's branches (I - Q, I + Q); CW does the same on its sideband and
// then runs the CW filter. A further mode is one more detector member
// here, one more case in process(), and the channel
// filter its detector wants (genfil designs the pair the channel filter
// runs).

#include <cstdint>

#include "dsp/fir_rows.h"
#include "dsp/iq_block.h"
#include "dsp/sideband_detector.h"
#include "receiver/filter_taps.h"
#include "receiver/mode.h"

namespace zerbin {

class DetectorStage {
 public:
  // The CW filter and its delay line.
  DetectorStage(const FilterArray& cw_coef, FilterArray& cw_line) : cw_(cw_coef, cw_line) {}

  void use(FirRowsFunction fir_rows) { cw_.use(fir_rows); }

  // One whole-numbered audio sample per kept output into out.
  void process(Mode mode, const IqBlock& in, std::int32_t* out);

 private:
  SsbDetector ssb_;
  CwDetector<kCwTaps> cw_;
};

}  // namespace zerbin
