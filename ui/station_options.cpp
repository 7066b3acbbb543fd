/*
 * Declares the station's four command-line options and turns their values into StationOptions,
 * returning a usage error for the first bad one. read_station_options leaves a field unset when
 * its option is absent, so StationControl::start falls back to the user's remembered choices for
 * it. Port and speed belong to the radio and are accepted only together with a model.
 */
#include "ui/station_options.h"

#include <charconv>

namespace zerbin {

namespace {

// Accepts only a whole decimal number above zero: "9600" passes, while "9600x", "", "-1", "0" and
// a number too large for int all fail.
bool positive_number(const std::string& text, int& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && value > 0;
}

}  // namespace

void declare_station_options(cli::CommandLine& line) {
  line.option({"", "rigctl-server", "[ADDR:]PORT",
               "answer Hamlib's rigctl protocol on this port (WSJT-X, fldigi and loggers "
               "use zerbin as the radio \"Hamlib NET rigctl\"); ADDR defaults to 127.0.0.1, "
               "the menu switch to 127.0.0.1:4532",
               "as switched in the Radio menu, else off"});
  line.option({"", "rig", "MODEL",
               "follow the radio of this Hamlib model number (rigctl -l lists them; 2 is "
               "rigctld over the network)",
               "as set in the Radio menu, else none"});
  line.option({"", "rig-port", "PORT",
               "where the radio is: a serial device (/dev/ttyUSB0) or HOST:PORT of rigctld",
               "the model's own"});
  line.option({"", "rig-speed", "BAUD", "the radio's serial speed", "the model's own"});
}

int read_station_options(const cli::CommandLine& line, StationOptions& options) {
  if (const auto text = line.value("rigctl-server")) {
    ListenAddress where;
    std::string error;
    // A malformed address stops the run with the parser's own message after the option's name.
    if (!parse_listen_address(*text, where, error)) {
      return line.usage_error("--rigctl-server: " + error);
    }
    options.rigctl_server = where;
  }
  if (const auto model = line.value("rig")) {
    RadioSettings radio;
    if (!positive_number(*model, radio.model)) {
      return line.usage_error("--rig: \"" + *model + "\" is not a Hamlib model number");
    }
    // Without --rig-port the port stays empty, which is_own_server reads as localhost:4532.
    radio.port = line.value("rig-port").value_or("");
    // Only a speed that was given is checked; otherwise the speed keeps its default in
    // RadioSettings.
    if (const auto speed = line.value("rig-speed");
        speed && !positive_number(*speed, radio.speed)) {
      return line.usage_error("--rig-speed: \"" + *speed + "\" is not a speed in baud");
    }
    options.radio = radio;
  } else if (line.is_set("rig-port") || line.is_set("rig-speed")) {
    return line.usage_error("--rig-port and --rig-speed need --rig MODEL");
  }
  return cli::CommandLine::kRun;
}

}  // namespace zerbin
