#include "receiver/demod_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dsp/volume.h"

namespace zerbin {

const char* const kDemodUsage =
    "usage: zerbin-demod [--mode usb|lsb|cw] [--tune HZ] [--agc slow|fast]\n"
    "                    [--volume DB] [--nr] [--notch] IN.wav OUT.wav\n"
    "\n"
    "Demodulates an I/Q recording (stereo 16-bit PCM, I left, Q right, at the\n"
    "sample rate of ./zerbin.ini) into 8000 Hz mono audio, with the settings\n"
    "and the signal path of the receiver.\n"
    "\n"
    "  --mode usb|lsb|cw  the mode button pressed after start-up (default: lsb;\n"
    "                     cw keeps the lower sideband, as the button does)\n"
    "  --tune HZ          tuning offset from the band's centre, a multiple of\n"
    "                     10 Hz within +-(sample rate / 2)\n"
    "  --agc slow|fast    automatic gain control (slow for SSB, fast for CW)\n"
    "  --volume DB        volume from -40 to 20 dB (default 0: samples unchanged)\n"
    "  --nr               noise reduction\n"
    "  --notch            auto-notch for steady carriers (not in CW)\n"
    "Without the last four the output is the receiver's, sample for sample.\n";

namespace {

bool parse_mode(const std::string& text, DemodMode& mode) {
  if (text == "usb") mode = DemodMode::kUsb;
  else if (text == "lsb") mode = DemodMode::kLsb;
  else if (text == "cw") mode = DemodMode::kCw;
  else return false;
  return true;
}

bool parse_int(const std::string& text, std::int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

bool parse_db(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// The listening options; false with a reason when the value is not usable.
bool parse_listening(const std::string& arg, const std::string& value,
                     ListeningSettings& listening, std::string& reason) {
  if (arg == "--agc") {
    listening.agc = true;
    if (value == "slow") listening.agc_speed = AgcSpeed::kSlow;
    else if (value == "fast") listening.agc_speed = AgcSpeed::kFast;
    else {
      reason = "--agc must be slow or fast, not '" + value + "'";
      return false;
    }
    return true;
  }
  if (!parse_db(value, listening.volume_db) || listening.volume_db < kVolumeMinDb ||
      listening.volume_db > kVolumeMaxDb) {
    reason = "--volume needs a number of dB from -40 to 20, not '" + value + "'";
    return false;
  }
  return true;
}

}  // namespace

bool parse_demod_options(const std::vector<std::string>& args, DemodOptions& options,
                         std::string& reason) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return true;
    }
    if (arg == "--nr" || arg == "--notch") {
      (arg == "--nr" ? options.listening.noise_reduction : options.listening.notch) = true;
      continue;
    }
    if (arg == "--agc" || arg == "--volume") {
      if (i + 1 >= args.size()) {
        reason = arg + " needs a value";
        return false;
      }
      if (!parse_listening(arg, args[++i], options.listening, reason)) return false;
      continue;
    }
    if (arg == "--mode" || arg == "--tune") {
      if (i + 1 >= args.size()) {
        reason = arg + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      if (arg == "--mode") {
        if (!parse_mode(value, options.mode)) {
          reason = "--mode must be usb, lsb or cw, not '" + value + "'";
          return false;
        }
      } else {
        if (!parse_int(value, options.tune_hz) || options.tune_hz % 10 != 0) {
          reason = "--tune needs a whole number of Hz that is a multiple of 10, not '" +
                   value + "'";
          return false;
        }
        options.tune_given = true;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      reason = "unknown option '" + arg + "'";
      return false;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    reason = "expected IN.wav and OUT.wav";
    return false;
  }
  options.input_path = files[0];
  options.output_path = files[1];
  return true;
}

}  // namespace zerbin
