#pragma once

// The command line of zerbin-demod:
//   zerbin-demod [--mode usb|lsb|cw] [--tune HZ] [--signal-path NAME] IN.wav OUT.wav

#include <cstdint>
#include <string>
#include <vector>

namespace zerbin {

enum class DemodMode { kAsStarted, kUsb, kLsb, kCw };

// How the signal path works through each buffer (Receiver::use_blocks,
// use_frame_by_frame): the default is blocks on the widest instruction set
// the processor has.
enum class DemodSignalPath { kBest, kFrameByFrame, kSse2, kAvx2, kAvx512 };

struct DemodOptions {
  DemodMode mode = DemodMode::kAsStarted;  // start-up leaves LSB
  bool tune_given = false;
  std::int32_t tune_hz = 0;  // a multiple of 10
  DemodSignalPath signal_path = DemodSignalPath::kBest;
  std::string input_path;
  std::string output_path;
  bool help = false;
};

extern const char* const kDemodUsage;

// Reads the arguments after the program name. Returns false with a
// one-line reason when they are not usable.
bool parse_demod_options(const std::vector<std::string>& args, DemodOptions& options,
                         std::string& reason);

}  // namespace zerbin
