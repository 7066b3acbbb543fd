#pragma once

// The command line of zerbin-demod:
//   zerbin-demod [--mode usb|lsb|cw] [--tune HZ] [--start S] [--length S] IN.wav OUT.wav

#include <cstdint>
#include <string>
#include <vector>

namespace zerbin {

enum class DemodMode { kAsStarted, kUsb, kLsb, kCw };

struct DemodOptions {
  DemodMode mode = DemodMode::kAsStarted;  // start-up leaves LSB
  bool tune_given = false;
  std::int32_t tune_hz = 0;  // a multiple of 10
  double start_seconds = 0.0;    // where in the recording to begin
  double length_seconds = -1.0;  // how much of it; below 0: to its end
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
