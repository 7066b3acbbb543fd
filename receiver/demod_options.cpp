#include "receiver/demod_options.h"

#include <charconv>

namespace zerbin {

const char* const kDemodUsage =
    "usage: zerbin-demod [--mode usb|lsb|cw] [--tune HZ] [--start SECONDS]\n"
    "                    [--length SECONDS] IN.wav OUT.wav\n"
    "\n"
    "Demodulates an I/Q recording (stereo 16-bit PCM, I left, Q right, at the\n"
    "sample rate of ./zerbin.ini) into 8000 Hz mono audio, with the settings\n"
    "and the signal path of the receiver.\n"
    "\n"
    "  --mode usb|lsb|cw  the mode button pressed after start-up (default: lsb;\n"
    "                     cw keeps the lower sideband, as the button does)\n"
    "  --tune HZ          tuning offset from the band's centre, a multiple of\n"
    "                     10 Hz within +-(sample rate / 2)\n"
    "  --start SECONDS    begin this far into the recording (default: 0)\n"
    "  --length SECONDS   demodulate only this much of it (default: to the end)\n"
    "\n"
    "IN may also be a SigMF recording (its .sigmf-meta or .sigmf-data file).\n";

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

// Seconds as a plain decimal number with '.', whatever the locale.
bool parse_seconds(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  return error == std::errc() && end == last && first != last && value >= 0.0;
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
    if (arg == "--start" || arg == "--length") {
      if (i + 1 >= args.size()) {
        reason = arg + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      double& target = arg == "--start" ? options.start_seconds : options.length_seconds;
      if (!parse_seconds(value, target)) {
        reason = arg + " needs a number of seconds, 0 or more, not '" + value + "'";
        return false;
      }
    } else if (arg == "--mode" || arg == "--tune") {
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
