#pragma once

// The command line of zerbin-demod:
//   zerbin-demod [OPTION]... IN.wav OUT.wav
// To add an option: declare it in the constructor and read it in parse().

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cli/command_line.h"
#include "receiver/listening_chain.h"
#include "receiver/carrier_modes.h"
#include "receiver/mode.h"

namespace zerbin {

// How the signal path works through each buffer (Receiver::use_blocks,
// use_frame_by_frame): the default is blocks on the widest instruction set
// the processor has.
enum class DemodSignalPath { kBest, kFrameByFrame, kSse2, kAvx2, kAvx512 };

struct DemodOptions {
  // The mode selected after start-up, as its buttons select it; none:
  // LSB, as start-up leaves it. "cw" is CW on that sideband, the lower.
  std::optional<Mode> mode;
  CarrierWidths widths;  // the extra modes' channels
  bool tune_given = false;
  std::int32_t tune_hz = 0;  // a multiple of 10
  ListeningSettings listening;  // all off unless asked for
  DemodSignalPath signal_path = DemodSignalPath::kBest;
  bool iq_correction = false;  // the user's stored full I/Q correction for the LO's band
  double start_seconds = 0.0;    // where in the recording to begin
  double length_seconds = -1.0;  // how much of it; below 0: to its end
  std::string input_path;    // "-": standard input
  std::string output_path;   // "-": standard output
};

// Whole frames of `rate` in `seconds` (finite, 0 or more), rounded; a time
// beyond any recording gives a count beyond any recording, never an
// overflow.
std::int64_t frames_of_seconds(double seconds, std::int32_t rate);

class DemodCommandLine {
 public:
  DemodCommandLine();

  // cli::CommandLine::kRun when the options are usable; otherwise the exit
  // status, after help, version or the usage error has been printed.
  int parse(int argc, char** argv);
  int parse(const std::vector<std::string>& args);  // args[0] is the program

  const DemodOptions& options() const { return options_; }
  int usage_error(const std::string& reason) const { return line_.usage_error(reason); }
  const std::string& program() const { return line_.program(); }

 private:
  int parse_listening();

  cli::CommandLine line_;
  DemodOptions options_;
};

}  // namespace zerbin
